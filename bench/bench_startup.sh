#!/usr/bin/env bash
# Start-up: every program run with nothing to do (no arguments; zdconv also with an empty input
# file, whose output it syncs to the disk before renaming it), side by side with /usr/bin/true. Each round times a batch of 20 starts of each in turn;
# the figure is the median over RUNS rounds (default 15) of the time per start, in ms.
#
#   bash bench/bench_startup.sh [BIN_DIR]     (default: build/release/bin)
source "$(dirname "$0")/lib.sh"
programs=(zdbuild zdtally zdconv zdfind zdimport zdunload zdload)
bench_setup "${1:-}" 15 "${programs[@]}"
true_bin=$(command -v -p true || true)
[[ $true_bin == /* ]] || true_bin=/bin/true
batch=20

cd "$work"
: >empty.v2
# The command line of one start of program $1.
start() {
    case $1 in
        true) "$true_bin" ;;
        zdconv-empty) "$bin/zdconv" empty.v2 out.kjv ;;
        *) "$bin/$1" ;;
    esac
}
for ((r = 0; r < runs; r++)); do
    for p in true "${programs[@]}" zdconv-empty; do
        rm -f out.kjv
        t0=$(now_ns)
        for ((i = 0; i < batch; i++)); do start "$p" </dev/null >/dev/null 2>&1 || true; done
        t1=$(now_ns)
        awk -v a="$t0" -v b="$t1" -v n="$batch" 'BEGIN { printf "%.3f\n", (b - a) / n / 1e6 }' >>"t.$p"
    done
done
base=$(sort -g t.true | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')

echo "| start-up, nothing to do (per start) | ms | true ms | ratio | above true ms |"
echo "|---|---|---|---|---|"
for p in "${programs[@]}" zdconv-empty; do
    m=$(sort -g "t.$p" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
    how="$p"
    [[ $p == zdconv-empty ]] && how="zdconv EMPTY OUT (empty input: the output synced, then renamed)"
    printf '| %s | %.2f | %.2f | %s | %.2f |\n' "$how" "$m" "$base" "$(ratio "$m" "$base")" \
        "$(awk -v a="$m" -v b="$base" 'BEGIN { print a - b }')"
done
