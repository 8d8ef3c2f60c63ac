#!/usr/bin/env bash
# The machine's floor for a build of the KJV, and the scanner's throughput over the whole text.
# Prints table rows: median and spread (min-max) of RUNS runs (default 7), after one warm-up run,
# so every figure is taken with the book files in the page cache.
#
#   bash bench/bench_scan.sh [BIN_DIR]     (default: build/release/bin)
#
#   read floor   cat of the 66 book files > /dev/null
#   write floor  a file of the master concordance's size written in 32,000-byte blocks, then
#                fsynced (the master is synced before its rename)
#   zdbuild floor  the two together: the least a build must do, read every book and write the master
#   scanner      zdtally over books 1 to 66 for a word that is not in the text: the block reads,
#                byte classes, verse markers and word rules of the scanner, and nothing else
#
# The text is the imported KJV in build/kjv (bench/prepare_kjv.sh makes it); KJV_DIR=DIR names
# another imported text. With FLOOR_FILE=PATH the floor figures are also written there as
# shell assignments (read_ms=, write_ms=, floor_ms=), for bench/run.sh's ratios.
source "$(dirname "$0")/lib.sh"
bench_setup "${1:-}" 7 zdtally
bench_kjv
[[ -n $data ]] || { echo "bench_scan: no imported KJV (run bench/prepare_kjv.sh)" >&2; exit 1; }
book_files "$data"
size=$(cat "${files[@]}" | wc -c)

# Milliseconds that "$@" takes, as a decimal.
time_ms() {
    local t0 t1
    t0=$(now_ns)
    "$@"
    t1=$(now_ns)
    ms_between "$t0" "$t1"
}
# One warm-up, then RUNS timings; prints "median min max".
measure() {
    "$@" >/dev/null
    local i times=()
    for ((i = 0; i < runs; i++)); do times+=("$(time_ms "$@")"); done
    printf '%s\n' "${times[@]}" | stats
}

read_books() { cat "${files[@]}" >/dev/null; }
scan_books() { (cd "$data" && "$bin/zdtally" zzzzqqq 1 66 </dev/null >"$work/screen"); }

master=$data/ZANDORE.KJV
master_size=0
[[ -f $master ]] && master_size=$(stat -c %s "$master")
write_master() {
    head -c "$master_size" /dev/zero | dd of="$work/master" bs=32000 conv=fsync status=none
}

read -r read_med read_min read_max < <(measure read_books)
scan_med=0 scan_min=0 scan_max=0
read -r scan_med scan_min scan_max < <(measure scan_books)
if ! grep -q 'found 0 times' "$work/screen"; then
    echo "bench_scan: zdtally did not scan the books:" >&2
    cat "$work/screen" >&2
    exit 1
fi
write_med=0 write_min=0 write_max=0
if ((master_size > 0)); then
    read -r write_med write_min write_max < <(measure write_master)
fi
floor=$(awk -v a="$read_med" -v b="$write_med" 'BEGIN { printf "%.1f", a + b }')

mbs() { awk -v b="$1" -v t="$2" 'BEGIN { printf "%.1f", b * 1000 / t / 1000000 }'; }

row() {
    printf '| %s ' "$@"
    printf '|\n'
}

row "floor and scanner (KJV, 66 files, $size bytes)" "median ms" "spread ms" "MB/s" "x read floor"
echo "|---|---|---|---|---|"
row "read floor: cat 66 books > /dev/null" "$read_med" "$read_min-$read_max" \
    "$(mbs "$size" "$read_med")" "1.0"
if ((master_size > 0)); then
    row "write floor: $master_size bytes (master's size), fsync" "$write_med" \
        "$write_min-$write_max" "$(mbs "$master_size" "$write_med")" "$(ratio "$write_med" "$read_med")"
    row "zdbuild floor: read books + write master" "$floor" "-" "-" "$(ratio "$floor" "$read_med")"
else
    row "write floor: no ZANDORE.KJV in $data yet" "-" "-" "-" "-"
fi
row "scanner: zdtally over books 1-66" "$scan_med" "$scan_min-$scan_max" \
    "$(mbs "$size" "$scan_med")" "$(ratio "$scan_med" "$read_med")"

if [[ -n ${FLOOR_FILE:-} ]]; then
    printf 'read_ms=%s\nwrite_ms=%s\nfloor_ms=%s\n' "$read_med" "$write_med" "$floor" >"$FLOOR_FILE"
fi
