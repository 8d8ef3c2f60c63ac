#!/usr/bin/env bash
# Formats every C and C++ file of the tree with the project's .clang-format (Debian's clang-format).
#   bash scripts/format.sh           rewrite the files in place
#   bash scripts/format.sh --check   list the files that differ and fail, changing nothing (CI)
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "format.sh: needs clang-format (apt-get install clang-format)" >&2; exit 2; }
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
if [[ ${1:-} == --check ]]; then
    differ=()
    for f in "${files[@]}"; do
        clang-format "$f" | cmp -s - "$f" || differ+=("$f")
    done
    if ((${#differ[@]})); then
        printf 'format.sh: not formatted: %s\n' "${differ[@]}" >&2
        echo "format.sh: run  bash scripts/format.sh  and commit the result" >&2
        exit 1
    fi
    exit 0
fi
clang-format -i "${files[@]}"
