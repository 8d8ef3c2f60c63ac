#!/usr/bin/env bash
# Formats every C and C++ file of the tree, tracked or new (untracked and not ignored), with the
# project's .clang-format. Needs Debian's clang-format 14 (bookworm's; another major version
# formats some lines differently, so --check would disagree with CI).
#   bash scripts/format.sh           rewrite the files in place
#   bash scripts/format.sh --check   list the files that differ and fail, changing nothing (CI)
set -euo pipefail
cd "$(dirname "$0")/.."
readonly want=14
command -v clang-format >/dev/null || { echo "format.sh: needs clang-format $want (apt-get install clang-format)" >&2; exit 2; }
version=$(clang-format --version | sed -n 's/.*clang-format version \([0-9][0-9]*\).*/\1/p')
if [[ $version != "$want" ]]; then
    echo "format.sh: needs clang-format $want, found ${version:-an unknown version} ($(command -v clang-format))" >&2
    exit 2
fi
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h' '*.c' | sort -u)
present=()
for f in "${files[@]}"; do [[ -f $f ]] && present+=("$f"); done
((${#present[@]})) || exit 0
if [[ ${1:-} == --check ]]; then
    differ=()
    for f in "${present[@]}"; do
        clang-format "$f" | cmp -s - "$f" || differ+=("$f")
    done
    if ((${#differ[@]})); then
        printf 'format.sh: not formatted: %s\n' "${differ[@]}" >&2
        echo "format.sh: run  bash scripts/format.sh  and commit the result" >&2
        exit 1
    fi
    exit 0
fi
clang-format -i "${present[@]}"
