#!/usr/bin/env bash
# zdunload + zdload of the concordance through a directory-mapped drive of 1,440 KB disks, side by
# side with split -b 32000 / cat of the same file. Prints one table row per case (best of RUNS).
#
#   bash bench/bench_transfer.sh [BIN_DIR]     (default: build/release/bin)
#
# The concordance is build/kjv/ZANDORE.KJV when it exists, otherwise a synthetic 1.5 MB file.
source "$(dirname "$0")/lib.sh"
bench_setup "${1:-}" 7 zdunload zdload

source_file=$root/build/kjv/ZANDORE.KJV
what="KJV concordance"
if [[ ! -f $source_file ]]; then
    source_file=$work/ZANDORE.KJV
    head -c 1500000 /dev/urandom >"$source_file"
    what="synthetic file"
fi
size=$(stat -c %s "$source_file")

now() { date +%s.%N; }
best() { sort -g | head -1; }

# One round trip through the programs: disks of 1,440 KB in folder "a", the load into "out".
zd_round_trip() {
    rm -rf "$work/a" "$work/out" && mkdir "$work/a" "$work/out"
    cp "$source_file" "$work/out/SOURCE.KJV"
    local t0 t1 t2
    cd "$work/out"  # no subshell inside the timed part: split and cat get none either
    t0=$(now)
    ZANDORE_DRIVE_A=$work/a ZANDORE_DISK_SIZE_A=1474560 \
        "$bin/zdunload" SOURCE.KJV A:ZANDORE.KJV </dev/null >/dev/null
    t1=$(now)
    ZANDORE_DRIVE_A=$work/a "$bin/zdload" A:ZANDORE.KJV ZANDORE.KJV </dev/null >/dev/null
    t2=$(now)
    cd "$root"
    cmp -s "$source_file" "$work/out/ZANDORE.KJV" || { echo "round trip differs" >&2; exit 1; }
    echo "$(echo "$t1 - $t0" | bc -l) $(echo "$t2 - $t1" | bc -l)"
}

# The same file cut into 32,000-byte pieces and joined again; with "sync", the pieces and the
# joined file are flushed to the disk as zdunload flushes each disk file and zdload its target.
split_round_trip() {
    rm -rf "$work/s" && mkdir "$work/s"
    local t0 t1 t2
    t0=$(now)
    split -b 32000 "$source_file" "$work/s/piece."
    [[ ${1:-} == sync ]] && sync "$work/s"/piece.*
    t1=$(now)
    cat "$work/s"/piece.* >"$work/s/joined"
    [[ ${1:-} == sync ]] && sync "$work/s/joined"
    t2=$(now)
    cmp -s "$source_file" "$work/s/joined" || { echo "split/cat differs" >&2; exit 1; }
    echo "$(echo "$t1 - $t0" | bc -l) $(echo "$t2 - $t1" | bc -l)"
}

zd_out=() split_out=() sync_out=()
for ((i = 0; i < runs; i++)); do
    zd_out+=("$(zd_round_trip)")
    split_out+=("$(split_round_trip)")
    sync_out+=("$(split_round_trip sync)")
done
disks=$(ls "$work/a" | wc -l)

column() { printf '%s\n' "${@:2}" | awk -v c="$1" '{print $c}' | best; }
zd_unload=$(column 1 "${zd_out[@]}") zd_load=$(column 2 "${zd_out[@]}")

echo "| transfer ($what, $size bytes, $disks disks of 1,440 KB) | zd ms | other ms | ratio |"
echo "|---|---|---|---|"
for other in split sync; do
    if [[ $other == split ]]; then rows=("${split_out[@]}") label=""; else rows=("${sync_out[@]}") label=" + sync"; fi
    a=$(column 1 "${rows[@]}") b=$(column 2 "${rows[@]}")
    echo "| unload vs split -b 32000$label | $(ms "$zd_unload") | $(ms "$a") | $(ratio "$zd_unload" "$a") |"
    echo "| load vs cat$label | $(ms "$zd_load") | $(ms "$b") | $(ratio "$zd_load" "$b") |"
    total_zd=$(echo "$zd_unload + $zd_load" | bc -l) total=$(echo "$a + $b" | bc -l)
    echo "| round trip vs split/cat$label | $(ms "$total_zd") | $(ms "$total") | $(ratio "$total_zd" "$total") |"
done
