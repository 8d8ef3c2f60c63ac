#!/usr/bin/env bash
# zdtally lord over the 66 book texts, side by side with grep -c -i -w lord over the same files,
# in LC_ALL=C and in LC_ALL=C.UTF-8. The three are run interleaved RUNS times (default 11); each
# figure is the median, each time includes starting the process.
#
#   bash bench/bench_zdtally.sh [BIN_DIR]     (default: build/release/bin)
#
# The texts are the imported KJV in build/kjv (bench/prepare_kjv.sh makes it) when it exists,
# otherwise a synthetic text of the same size made here. KJV_DIR=DIR names another imported text.
# WORD=w tallies another word.
source "$(dirname "$0")/lib.sh"
bench_setup "${1:-}" 11 zdtally
bench_kjv
word=${WORD:-lord}

what="KJV"
if [[ -z $data ]]; then
    # About 4.3 MB, like the KJV: 66 books of 470 verses of 28 words, "lord" in every fifth verse.
    data=$work/texts
    what="synthetic text"
    mkdir -p "$data"
    for b in "${BOOKS[@]}"; do
        awk 'BEGIN {
            split("and the of he that unto his shall for they be is with not all thou him them", w, " ")
            for (v = 1; v <= 470; v++) {
                line = sprintf("%cGE  %d:%d ", 31, int(v / 30) + 1, v % 30 + 1)
                for (i = 1; i <= 28; i++) line = line w[(v * 7 + i * 3) % 18 + 1] " "
                if (v % 5 == 0) line = line "the LORD said."
                printf "%s\r\n", line
            }
        }' >"$data/$b.TXT"
    done
    printf 'DIR=%s/\r\n' "$data" >"$data/ZANDORE.DEF"
fi
book_files "$data"
size=$(cat "${files[@]}" | wc -c)

# Times "$@" with stdout to $work/out.NAME and appends the ms to $work/t.NAME.
timed() {
    local name=$1 t0 t1
    shift
    t0=$(now_ns)
    "$@" </dev/null >"$work/out.$name"
    t1=$(now_ns)
    ms_between "$t0" "$t1" >>"$work/t.$name"
    echo >>"$work/t.$name"
}
cd "$data"
for ((i = 0; i < runs; i++)); do
    timed zd "$bin/zdtally" "$word"
    LC_ALL=C timed grepc grep -c -i -w "$word" "${files[@]}"
    LC_ALL=C.UTF-8 timed grepu grep -c -i -w "$word" "${files[@]}"
done
cd "$root"
verses=$(grep -o 'found [0-9]*' "$work/out.zd" | awk '{print $2}')
lines() { awk -F: '{ s += $NF } END { print s }' "$work/out.$1"; }
zd=$(median <"$work/t.zd") gc=$(median <"$work/t.grepc") gu=$(median <"$work/t.grepu")

echo "| zdtally ($what, 66 files, $size bytes) | zd ms | other ms | ratio |"
echo "|---|---|---|---|"
echo "| zdtally $word ($verses verses) vs LC_ALL=C grep -c -i -w $word ($(lines grepc) lines) | $zd | $gc | $(ratio "$zd" "$gc") |"
echo "| zdtally $word vs LC_ALL=C.UTF-8 grep -c -i -w $word ($(lines grepu) lines) | $zd | $gu | $(ratio "$zd" "$gu") |"
