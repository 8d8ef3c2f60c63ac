#!/usr/bin/env bash
# Records every output of the KJV build, so that a change meant to keep behaviour can be checked
# with cmp against the build of the commit before it.
#
#   bash scripts/kjv_outputs.sh BIN_DIR OUT_DIR     import the KJV (bible -f, the benchmarks'
#       exclusion list) with BIN_DIR's zdimport, run zdbuild 1 66 there and zdtally for three
#       words; OUT_DIR/data holds every file of the data folder, OUT_DIR/meta the final screen
#       (ZANDORE_SCREEN), stdout, stderr and exit code of each program
#   bash scripts/kjv_outputs.sh --compare OLD NEW   cmp every file of two such folders
#
# Example: build the commit before in a worktree, record both, compare:
#   git worktree add /tmp/before HEAD~1 && (cd /tmp/before && cmake --preset programs >/dev/null &&
#       cmake --build --preset programs)
#   bash scripts/kjv_outputs.sh /tmp/before/build/programs/bin /tmp/kjv-before
#   bash scripts/kjv_outputs.sh build/programs/bin /tmp/kjv-after
#   bash scripts/kjv_outputs.sh --compare /tmp/kjv-before /tmp/kjv-after
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [[ ${1:-} == --compare ]]; then
    (($# == 3)) || { echo "usage: bash scripts/kjv_outputs.sh --compare OLD NEW" >&2; exit 2; }
    old=$2 new=$3 bad=0
    while IFS= read -r f; do
        if [[ ! -e $new/$f ]]; then echo "missing: $f"; bad=1
        elif ! cmp -s "$old/$f" "$new/$f"; then echo "differs: $f"; bad=1; fi
    done < <(cd "$old" && find . -type f | sort)
    while IFS= read -r f; do
        [[ -e $old/$f ]] || { echo "new: $f"; bad=1; }
    done < <(cd "$new" && find . -type f | sort)
    ((bad == 0)) && echo "kjv_outputs: the two builds are identical"
    exit $bad
fi

(($# == 2)) || { echo "usage: bash scripts/kjv_outputs.sh BIN_DIR OUT_DIR" >&2; exit 2; }
command -v bible >/dev/null || { echo "kjv_outputs: needs Debian's bible-kjv (apt-get install bible-kjv)" >&2; exit 1; }
bin=$(cd "$1" && pwd)
mkdir -p "$2" && out=$(cd "$2" && pwd)
rm -rf "$out/data" "$out/meta"
mkdir -p "$out/data" "$out/meta"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bible -f "Gen1:1-Rev22:21" >"$work/kjv.txt"
bash "$root/bench/prepare_kjv.sh" --exclude-list >"$work/kjv.xcl"
status=0
"$bin/zdimport" --exclude "$work/kjv.xcl" "$work/kjv.txt" "$out/data" \
    >"$out/meta/import.stdout" 2>"$out/meta/import.stderr" || status=$?
echo "$status" >"$out/meta/import.rc"
status=0
(cd "$out/data" && ZANDORE_SCREEN="$out/meta/build.screen" "$bin/zdbuild" 1 66 </dev/null \
    >"$out/meta/build.stdout" 2>"$out/meta/build.stderr") || status=$?
echo "$status" >"$out/meta/build.rc"
for word in lord lamb god; do
    status=0
    (cd "$out/data" && "$bin/zdtally" "$word" </dev/null >"$out/meta/tally.$word" 2>&1) || status=$?
    echo "$status" >>"$out/meta/tally.$word"
done
# The folders' own paths stand in ZANDORE.DEF and the import's report: make two records comparable.
sed -i -e "s|$out|OUT|g" -e "s|$work|WORK|g" "$out/data/ZANDORE.DEF" "$out/meta/import.stdout" \
    "$out/meta/import.stderr"
echo "kjv_outputs: recorded in $out (zdimport exit $(cat "$out/meta/import.rc"), zdbuild exit" \
    "$(cat "$out/meta/build.rc"))"
