#!/usr/bin/env bash
# Builds the programs (release preset) and runs zdbuild over a small sample written into ./demo:
# three book texts, an exclusion list and a ZANDORE.DEF whose DIR= names the demo folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

demo="$root/demo"
rm -rf "$demo"
mkdir -p "$demo"

# One verse: byte 31, four bytes the scanner does not read, chapter:verse, a blank, the text.
verse() { printf '\037    %s:%s %s\r\n' "$1" "$2" "$3"; }

{
    verse 1 1 "In the beginning God created the heaven and the earth."
    verse 1 2 "And the earth was without form, and void; and darkness was upon the face of the deep."
    verse 1 3 "And God said, Let there be light: and there was light."
} >"$demo/GEN.TXT"
{
    verse 1 1 "Now these are the names of the children of Israel, which came into Egypt."
    verse 3 14 "And God said unto Moses, I AM THAT I AM."
} >"$demo/EXO.TXT"
{
    verse 1 1 "And the LORD called unto Moses, and spake unto him out of the tabernacle."
} >"$demo/LEV.TXT"
printf 'the\r\nand\r\nof\r\n' >"$demo/CONWORD.XCL"
# Settings are read from the current directory; DIR= is used exactly as written, so it ends in /.
printf 'DIR=%s/\r\n' "$demo" >"$demo/ZANDORE.DEF"

echo "== zdbuild 1 3 in $demo"
status=0
(cd "$demo" && "$root/build/release/bin/zdbuild" 1 3) || status=$?
echo "== exit code $status"
echo "== BookDone:"
tr -d '\r' <"$demo/BookDone"
if [[ -f "$demo/TempCord.txt" ]]; then
    echo "== TempCord.txt (the last book scanned): $(($(stat -c %s "$demo/TempCord.txt") / 19)) word records"
fi
if [[ -f "$demo/ZANDORE.KJV" ]]; then
    echo "== concordance ZANDORE.KJV: $(stat -c %s "$demo/ZANDORE.KJV") bytes"
fi
exit "$status"
