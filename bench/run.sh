#!/usr/bin/env bash
# The benchmark harness: builds the release preset into build/release, prepares the KJV corpus in
# build/kjv (bench/prepare_kjv.sh), measures the machine's floor and the scanner
# (bench/bench_scan.sh), then runs every other bench/bench_*.sh REPEAT times (default 3; once for
# a script marked "# bench: once", whose runs take minutes) and prints each of their tables with
# the median of every figure over the repeats, the spread (min-max) of the first figure, and its
# ratio to the floor. The scripts share bench/lib.sh.
#
#   bash bench/run.sh      RUNS=N     runs inside each script (default: each script's own;
#                                     a "bench: once" script always keeps its own)
#                          REPEAT=N   repeats of each script (default 3)
#                          BIN_DIR=D  use the programs in D instead of building build/release
#
# Each bench_*.sh takes BIN_DIR as its first argument and prints markdown table rows whose first
# cell names the measure and whose second is a time in milliseconds. The floor is the least a
# build of the KJV must do: read the 66 book files and write a file of the master's size.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
[[ -n ${RUNS:-} ]] && export RUNS
repeat=${REPEAT:-3}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [[ -n ${BIN_DIR:-} ]]; then
    bin=$(cd "$BIN_DIR" && pwd)  # programs built elsewhere: no build here
else
    echo "building the release preset (log: build/release-bench.log)" >&2
    mkdir -p build
    { cmake --preset release && cmake --build --preset release -j "$(nproc)"; } \
        >build/release-bench.log 2>&1 || {
        tail -n 30 build/release-bench.log >&2
        echo "bench/run.sh: the release build failed" >&2
        exit 1
    }
    bin=$root/build/release/bin
fi
bash bench/prepare_kjv.sh "$bin"

cpu=$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || echo unknown)
echo "## Benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) x $cpu"
echo
echo "RUNS=${RUNS:-default} inside each script, REPEAT=$repeat repeats of each script; times in ms."
echo

FLOOR_FILE=$work/floor bash bench/bench_scan.sh "$bin"
# shellcheck disable=SC1091
source "$work/floor"
echo

# The builder's table first, then the rest in name order.
scripts=()
[[ -f bench/bench_zdbuild.sh ]] && scripts+=(bench/bench_zdbuild.sh)
for s in bench/bench_*.sh; do
    [[ $s == bench/bench_scan.sh || $s == bench/bench_zdbuild.sh ]] && continue
    scripts+=("$s")
done

for s in "${scripts[@]}"; do
    : >"$work/out"
    failed=0
    times=$repeat runner=(bash)
    if grep -q '^# bench: once$' "$s"; then times=1 runner=(env -u RUNS bash); fi
    for ((r = 0; r < times; r++)); do
        if ! "${runner[@]}" "$s" "$bin" >>"$work/out" 2>"$work/err"; then
            failed=1
            break
        fi
        echo "@@RUN" >>"$work/out"
    done
    if ((failed)); then
        echo "| $s failed: $(tail -n 1 "$work/err") |"
        echo
        continue
    fi
    awk -v floor="$floor_ms" '
        function numeric(s) { return s ~ /^ *-?[0-9]+(\.[0-9]+)? *$/ }
        function trim(s) { gsub(/^ +| +$/, "", s); return s }
        function median(key,   n, i, j, t, v) {
            n = count[key]
            for (i = 1; i <= n; i++) v[i] = vals[key, i]
            for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) {
                t = v[j]; v[j] = v[j - 1]; v[j - 1] = t
            }
            lo[key] = v[1]; hi[key] = v[n]
            return (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        }
        /^@@RUN$/ { table = ""; next }
        /^\|/ {
            if (table == "" || !in_table) {
                # A header line: tables are known by their header text.
                if (!(($0) in table_id)) { table_id[$0] = ++tables; header[tables] = $0 }
                table = table_id[$0]; in_table = 1; next
            }
            if ($0 ~ /^\|[-| :]+\|$/) { sep[table] = $0; next }
            ncell = split($0, cell, "|")
            name = trim(cell[2])
            # A row is the same row in every repeat even when its name carries a figure
            # ("its cost: 530.0 ms"); the name shown is that of the first repeat.
            id = name; gsub(/[0-9]+(\.[0-9]+)?/, "#", id)
            key = table SUBSEP id
            if (!(key in seen)) {
                seen[key] = 1; rows[table, ++nrows[table]] = id; shown[key] = name; cells[key] = ncell
            }
            for (i = 3; i < ncell; i++) {
                c = trim(cell[i])
                if (numeric(c)) { k = key SUBSEP i; count[k]++; vals[k, count[k]] = c + 0 }
                else if (!((key SUBSEP i) in text)) text[key SUBSEP i] = c
            }
            next
        }
        { in_table = 0 }
        END {
            for (t = 1; t <= tables; t++) {
                split(header[t], h, "|")
                ms = (h[3] ~ /ms/)
                print header[t] " spread | x I/O floor |"
                print (sep[t] != "" ? sep[t] : "|---|---|") "---|---|"
                for (r = 1; r <= nrows[t]; r++) {
                    key = t SUBSEP rows[t, r]; line = "| " shown[key] " |"
                    first = ""; spread = "-"
                    for (i = 3; i < cells[key]; i++) {
                        k = key SUBSEP i
                        if (count[k] > 0) {
                            m = median(k); v = sprintf(m < 10 ? "%.2f" : "%.1f", m)
                            if (i == 3) { first = m; spread = sprintf("%.1f-%.1f", lo[k], hi[k]) }
                        } else v = text[k]
                        line = line " " v " |"
                    }
                    ratio = (ms && first != "" && floor > 0) ? sprintf("%.1f", first / floor) : "-"
                    print line " " spread " | " ratio " |"
                }
                print ""
            }
        }' "$work/out"
done
echo "x I/O floor: the row's first time divided by the zdbuild floor of bench_scan.sh, $floor_ms ms" \
    "(read the 66 book files $read_ms ms + write the master's size $write_ms ms)."
