#!/usr/bin/env bash
# zdbuild 1 66 over the imported KJV side by side with SWORD's indexer, mkfastmod, making the
# search index of the same text (Debian's sword-text-kjv module engKJV2006eb, indexed in a copy
# of the module so that nothing outside the run changes). Interleaved RUNS times (default 3);
# median wall time and peak resident memory of each.
#
#   bash bench/bench_mkfastmod.sh [BIN_DIR]     (default: build/release/bin)
#
# Needs mkfastmod (libsword-utils), the module (sword-text-kjv) and /usr/bin/time; MODULE=NAME
# and SWORD_MODS=DIR (default /usr/share/sword) name another module.
# bench: once
source "$(dirname "$0")/lib.sh"
bench_setup "${1:-}" 3 zdbuild
bench_kjv
[[ -n $data ]] || { echo "bench_mkfastmod: needs the imported KJV (bench/prepare_kjv.sh)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "bench_mkfastmod: needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
module=${MODULE:-engKJV2006eb}
mods=${SWORD_MODS:-/usr/share/sword}
conf=$(grep -l -i "^\[$module\]" "$mods"/mods.d/*.conf 2>/dev/null | head -1 || true)

echo "| indexing the KJV | ms | peak RSS KB | other ms | other peak RSS KB | ratio |"
echo "|---|---|---|---|---|---|"
if ! command -v mkfastmod >/dev/null || [[ -z $conf ]]; then
    echo "| zdbuild 1 66 vs mkfastmod $module: needs libsword-utils and the module (sword-text-kjv) | - | - | - | - | - |"
    exit 0
fi
module_path=$(awk -F= 'tolower($1) == "datapath" { print $2 }' "$conf" | tr -d '\r')

mkdir -p "$work/data" "$work/run" "$work/sword/mods.d"
book_files "$data"
cp "${files[@]}" "$work/data/"
[[ -f $data/CONWORD.XCL ]] && cp "$data/CONWORD.XCL" "$work/data/"
printf 'DIR=%s/\r\n' "$work/data" >"$work/run/ZANDORE.DEF"
cp "$conf" "$work/sword/mods.d/"
mkdir -p "$work/sword/$module_path"
cp -r "$mods/$module_path/." "$work/sword/$module_path/"

# Appends "wall_ms peak_kb" of "$@" (run in $1) to the file $2.
timed() {
    local dir=$1 out=$2 t0 t1
    shift 2
    t0=$(now_ns)
    (cd "$dir" && /usr/bin/time -f '%M' -o "$work/time" "$@" </dev/null >/dev/null 2>&1)
    t1=$(now_ns)
    echo "$(ms_between "$t0" "$t1") $(cat "$work/time")" >>"$out"
}
for ((i = 0; i < runs; i++)); do
    rm -f "$work/data/ZANDORE.KJV"
    timed "$work/run" "$work/t.zd" "$bin/zdbuild" 1 66
    rm -rf "$work/sword/$module_path/lucene"
    SWORD_PATH=$work/sword timed "$work" "$work/t.mk" mkfastmod "$module"
done
[[ -d $work/sword/$module_path/lucene ]] || { echo "bench_mkfastmod: mkfastmod made no index" >&2; exit 1; }
column() { awk -v c="$1" '{ print $c }' "$2" | median; }
zd=$(column 1 "$work/t.zd") mk=$(column 1 "$work/t.mk")
echo "| zdbuild 1 66 vs mkfastmod $module | $zd | $(column 2 "$work/t.zd") | $mk |" \
    "$(column 2 "$work/t.mk") | $(ratio "$zd" "$mk") |"
