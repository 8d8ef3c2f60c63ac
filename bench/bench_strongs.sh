#!/usr/bin/env bash
# Strong's numbers on the KJV of sword-text-kjv (engKJV2006eb), in one interleaved run each:
#   - zdfind G26 beside diatheke's attribute search for the same number
#     (diatheke -b engKJV2006eb -s attribute -k 'Word//Lemma./G0026/'), median wall times of
#     RUNS runs each (default 11), turn about;
#   - zdimport --sword=engKJV2006eb and zdbuild 1 66 in the data folder and in STRONGS, beside
#     the import and build of the same text without its numbers (the module's entries with
#     every tag taken out, as VPL), median of IMPORT_RUNS turns (default 3).
# Prints markdown table rows; the ratio column says which way it is taken. Skips with a line when the module or diatheke is not installed.
#
#   bash bench/bench_strongs.sh [BIN_DIR]     (default: build/release/bin)
source "$(dirname "$0")/lib.sh"
bench_setup "${1:-}" 11 zdfind zdimport zdbuild
if ! command -v mod2imp >/dev/null || ! command -v diatheke >/dev/null ||
    [[ ! -d /usr/share/sword/modules/texts/ztext/engKJV2006eb ]]; then
    echo "| Strong's numbers: engKJV2006eb, mod2imp or diatheke not installed | - | - | - |"
    exit 0
fi
import_runs=${IMPORT_RUNS:-3}

# The text without numbers: every entry's markup taken out, one verse a line.
mod2imp engKJV2006eb | perl -CSD -ne '
    if (/^\$\$\$(.+) (\d+):(\d+)$/) { print "\n" if $t; ($b, $c, $v, $t) = ($1, $2, $3, ""); next }
    next unless defined $b; next if $c == 0 || $v == 0;
    $b = "Revelation" if $b eq "Revelation of John";
    chomp; s/<[^>]*>//g; print "$b $c:$v $_" unless $t; print " $_" if $t; $t = 1;
    END { print "\n" }' >"$work/plain.txt"

seconds() { local t0=$EPOCHREALTIME; "$@" >/dev/null 2>&1 </dev/null; echo "$EPOCHREALTIME - $t0" | bc -l; }
tagged() {
    rm -rf "$work/t" && mkdir "$work/t"
    "$bin/zdimport" --sword=engKJV2006eb "$work/t" &&
        (cd "$work/t" && "$bin/zdbuild" 1 66) && (cd "$work/t/STRONGS" && "$bin/zdbuild" 1 66)
}
plain() {
    rm -rf "$work/p" && mkdir "$work/p"
    "$bin/zdimport" --format=vpl "$work/plain.txt" "$work/p" && (cd "$work/p" && "$bin/zdbuild" 1 66)
}
with=() without=()
for ((i = 0; i < import_runs; i++)); do
    with+=("$(seconds tagged)")
    without+=("$(seconds plain)")
done
median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
w=$(printf '%s\n' "${with[@]}" | median)
wo=$(printf '%s\n' "${without[@]}" | median)

cd "$work/t"
[[ -f STRONGS/ZANDORE.KJV ]] || { echo "| Strong's numbers: the build failed | - | - | - |"; exit 1; }
zd=() dia=()
for ((i = 0; i < runs; i++)); do
    zd+=("$(seconds "$bin/zdfind" G26)")
    dia+=("$(seconds diatheke -b engKJV2006eb -s attribute -k 'Word//Lemma./G0026/')")
done
z=$(printf '%s\n' "${zd[@]}" | median)
d=$(printf '%s\n' "${dia[@]}" | median)
verses=$("$bin/zdfind" G26 2>/dev/null | wc -l)

echo "| Strong's numbers (engKJV2006eb) | zd ms | other ms | ratio |"
echo "|---|---|---|---|"
echo "| zdfind G26 ($verses verses) vs diatheke -s attribute Word//Lemma./G0026/ (ratio: diatheke / zdfind) | $(ms "$z") | $(ms "$d") | $(ratio "$d" "$z") |"
echo "| zdimport + zdbuild of both folders vs import + build without numbers (ratio: with / without) | $(ms "$w") | $(ms "$wo") | $(ratio "$w" "$wo") |"
