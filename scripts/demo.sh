#!/usr/bin/env bash
# The real job on the King James text: builds the programs alone (the programs preset: no tests,
# so no GoogleTest, and a build in seconds), takes the KJV from Debian's bible-kjv package,
# imports it with zdimport into ./demo (ignored by git) with the exclusion list of
# bench/prepare_kjv.sh, runs zdbuild 1 66 there, shows a short result and says where the
# programs are. The Debian packages it needs (packaging/debian-packages.txt: build, demo) are
# installed first when missing and we run as root; otherwise it stops before building with the
# apt-get line that installs them. JOBS=N builds with N jobs (default: nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source scripts/packages.sh
need_packages scripts/demo.sh build demo

cmake --preset programs >/dev/null
cmake --build --preset programs -j "${JOBS:-$(nproc)}"
bin=$root/build/programs/bin

demo=$root/demo
rm -rf "$demo"
mkdir -p "$demo"

echo "== bible -f \"Gen1:1-Rev22:21\" > demo/kjv.txt"
bible -f "Gen1:1-Rev22:21" >"$demo/kjv.txt"
echo "   $(wc -l <"$demo/kjv.txt") verses, $(wc -c <"$demo/kjv.txt") bytes"
bash bench/prepare_kjv.sh --exclude-list >"$demo/kjv.xcl"

echo "== zdimport --exclude demo/kjv.xcl demo/kjv.txt demo"
"$bin/zdimport" --exclude "$demo/kjv.xcl" "$demo/kjv.txt" "$demo"

echo "== zdbuild 1 66 in demo"
status=0
start=$(date +%s%N)
(cd "$demo" && "$bin/zdbuild" 1 66 </dev/null) || status=$?
end=$(date +%s%N)
echo "== zdbuild: exit code $status, $(((end - start) / 1000000)) ms"

books=$(tr -d '\r' <"$demo/BookDone" | grep -c . || true)
markers=$(cat "$demo"/*.TXT | tr -cd '\037' | wc -c)
echo "== $books books built; the book files hold $markers verse markers"
if [[ -f $demo/Garbage ]]; then
    echo "== Garbage (the scanner stopped on a byte it cannot take):"
    cat "$demo/Garbage"
    status=1
fi
if [[ -f $demo/ZANDORE.KJV ]]; then
    echo "== concordance demo/ZANDORE.KJV: $(stat -c %s "$demo/ZANDORE.KJV") bytes"
    for word in light jerusalem; do
        printf '== zdtally %s 1 66: ' "$word"
        (cd "$demo" && "$bin/zdtally" "$word" 1 66 </dev/null) | grep -o 'found [0-9]* times' || echo "?"
    done
    if [[ -x $bin/zdfind ]]; then
        echo "== zdfind --text lamb (the first three verses)"
        (cd "$demo" && "$bin/zdfind" --text lamb </dev/null) | head -n 3 || true
    fi
else
    status=1
fi
echo "== the programs are in $bin; to run them by name:"
echo "   export PATH=\"$bin:\$PATH\""
echo "   or install them: cmake --install build/programs --prefix ~/.local (then ~/.local/bin on PATH)"
exit "$status"
