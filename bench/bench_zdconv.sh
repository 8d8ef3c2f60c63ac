#!/usr/bin/env bash
# zdconv converting a version 2 concordance, side by side with cp of the same file. Prints one
# table row per case (best of RUNS) and the ratio of the two.
#
#   bash bench/bench_zdconv.sh [BIN_DIR]     (default: build/release/bin)
#
# The version 2 file is made by zdconv_make_v2 (the tests' own writer) from the KJV concordance
# build/kjv/ZANDORE.KJV of bench/prepare_kjv.sh (KJV_DIR=D takes D/ZANDORE.KJV instead) when it
# exists, otherwise from a synthetic version 3 concordance of 1.5 MB. Every conversion is
# checked: it must give the version 3 file and a single 0 byte.
source "$(dirname "$0")/lib.sh"
bench_setup "${1:-}" 7 zdconv zdconv_make_v2

v3=${KJV_DIR:-$root/build/kjv}/ZANDORE.KJV
what="KJV concordance"
if [[ ! -f $v3 ]]; then
    v3=$work/SYNTH.KJV
    "$bin/zdconv_make_v2" --synthetic 1500000 "$v3"
    what="synthetic concordance"
fi
"$bin/zdconv_make_v2" "$v3" "$work/ZANDORE.V2"
{ cat "$v3"; printf '\0'; } >"$work/expected"
size=$(stat -c %s "$work/ZANDORE.V2")

now() { date +%s.%N; }
best() { sort -g | head -1; }

cd "$work"
# zdconv syncs its output before putting it in place (a stop must leave an older output whole),
# so it is also compared with a cp whose copy is synced the same way.
zd_times=() cp_times=() cp_sync_times=()
for ((i = 0; i < runs; i++)); do
    rm -f OUT.KJV COPY.V2 SYNCED.V2
    t0=$(now)
    "$bin/zdconv" ZANDORE.V2 OUT.KJV </dev/null >/dev/null
    t1=$(now)
    cp ZANDORE.V2 COPY.V2
    t2=$(now)
    cp ZANDORE.V2 SYNCED.V2 && sync SYNCED.V2 .
    t3=$(now)
    cmp -s expected OUT.KJV || { echo "zdconv gave another file" >&2; exit 1; }
    zd_times+=("$(echo "$t1 - $t0" | bc -l)")
    cp_times+=("$(echo "$t2 - $t1" | bc -l)")
    cp_sync_times+=("$(echo "$t3 - $t2" | bc -l)")
done
cd "$root"

zd=$(printf '%s\n' "${zd_times[@]}" | best)
other=$(printf '%s\n' "${cp_times[@]}" | best)
echo "| zdconv ($what, version 2 file of $size bytes) | zdconv ms | cp ms | ratio |"
echo "|---|---|---|---|"
synced=$(printf '%s\n' "${cp_sync_times[@]}" | best)
echo "| convert vs cp | $(ms "$zd") | $(ms "$other") | $(ratio "$zd" "$other") |"
echo "| convert vs cp + sync | $(ms "$zd") | $(ms "$synced") | $(ratio "$zd" "$synced") |"
