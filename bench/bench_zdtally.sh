#!/usr/bin/env bash
# zdtally lord over the 66 book texts, side by side with grep -c -i -w lord over the same files.
# Prints table rows (best of RUNS, default 7).
#
#   bash bench/bench_zdtally.sh [BIN_DIR]     (default: build/release/bin)
#
# The texts are the imported KJV in build/kjv (bench/prepare_kjv.sh makes it) when it exists,
# otherwise a synthetic text of the same size made here. KJV_DIR=DIR names another imported text.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/release/bin}
runs=${RUNS:-7}
bin=$(cd "$bin" && pwd)
[[ -x $bin/zdtally ]] || { echo "no $bin/zdtally (build it first)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

data=${KJV_DIR:-$root/build/kjv}
what="KJV"
if [[ ! -f $data/ZANDORE.DEF && -f $root/bench/prepare_kjv.sh ]]; then
    bash "$root/bench/prepare_kjv.sh" "$bin" >&2 || true
fi
books=(GEN EXO LEV NUM DEU JOS JDG RTH SA1 SA2 KI1 KI2 CH1 CH2 EZR NEH EST JOB PSA PRO ECC SON ISA
       JER LAM EZE DAN HOS JOE AMO OBA JON MIC NAH HAB ZEP HAG ZEC MAL MAT MAR LUK JOH ACT ROM CO1
       CO2 GAL EPH PHI COL TH1 TH2 TI1 TI2 TIT PHM HEB JAM PE1 PE2 JO1 JO2 JO3 JUD REV)
if [[ ! -f $data/ZANDORE.DEF ]]; then
    # About 4.3 MB, like the KJV: 66 books of 470 verses of 28 words, "lord" in every fifth verse.
    data=$work/texts
    what="synthetic text"
    mkdir -p "$data"
    for b in "${books[@]}"; do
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
files=()
for b in "${books[@]}"; do files+=("$data/$b.TXT"); done
size=$(cat "${files[@]}" | wc -c)

now() { date +%s.%N; }
best() { sort -g | head -1; }
ms() { printf '%.1f' "$(echo "$1 * 1000" | bc -l)"; }

zd_times=() grep_times=()
for ((i = 0; i < runs; i++)); do
    t0=$(now)
    (cd "$data" && "$bin/zdtally" lord </dev/null >"$work/screen")
    t1=$(now)
    grep -c -i -w lord "${files[@]}" >"$work/grep"
    t2=$(now)
    zd_times+=("$(echo "$t1 - $t0" | bc -l)")
    grep_times+=("$(echo "$t2 - $t1" | bc -l)")
done
zd=$(printf '%s\n' "${zd_times[@]}" | best)
gr=$(printf '%s\n' "${grep_times[@]}" | best)
verses=$(grep -o 'found [0-9]*' "$work/screen" | awk '{print $2}')
lines=$(awk -F: '{s += $NF} END {print s}' "$work/grep")

echo "| zdtally ($what, 66 files, $size bytes) | zd ms | other ms | ratio |"
echo "|---|---|---|---|"
echo "| zdtally lord ($verses verses) vs grep -c -i -w lord ($lines lines) | $(ms "$zd") | $(ms "$gr") | $(printf '%.2f' "$(echo "$zd / $gr" | bc -l)") |"
