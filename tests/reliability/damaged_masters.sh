#!/usr/bin/env bash
# One-byte damages of a real master, each merged into by zdbuild: every run must either refuse
# the master (exit 1, the file unchanged) or end with a master that zdfind --dump reads whole.
# Prints the counts and exits 1 if any run merged into a damaged master or changed a refused one.
#
#   bash tests/reliability/damaged_masters.sh BIN_DIR DATA_DIR [COUNT]
#
# DATA_DIR holds book texts and their master ZANDORE.KJV (a built KJV folder, for example);
# COUNT damages (default 300), each a byte at a random offset set to a random value.
set -euo pipefail
bin=$(cd "$1" && pwd)
data=$(cd "$2" && pwd)
count=${3:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$data"/*.TXT "$work"/ 2>/dev/null || true
for f in ConBooks.txt CONWORD.XCL; do [[ -e $data/$f ]] && cp "$data/$f" "$work/"; done
printf 'DIR=%s/\r\n' "$work" > "$work/ZANDORE.DEF"
good="$work/good.kjv"
cp "$data/ZANDORE.KJV" "$good"
books=$(ls "$work"/*.TXT | wc -l)
last=$books
[[ -e $work/ConBooks.txt ]] && last=$(grep -c . "$work/ConBooks.txt")

refused=0 sound=0 wrong=0
for ((i = 0; i < count; i++)); do
    python3 - "$good" "$work/ZANDORE.KJV" "$i" <<'PY'
import random, sys
data = bytearray(open(sys.argv[1], 'rb').read())
rng = random.Random(int(sys.argv[3]))
at = rng.randrange(len(data))
value = rng.choice([0, 254, 255, rng.randrange(256)])
while value == data[at]:
    value = rng.randrange(256)
data[at] = value
open(sys.argv[2], 'wb').write(data)
PY
    cp "$work/ZANDORE.KJV" "$work/damaged"
    rc=0
    (cd "$work" && "$bin/zdbuild" "$last" "$last" < /dev/null > /dev/null 2>&1) || rc=$?
    if [[ $rc != 0 ]]; then
        if [[ $rc == 1 ]] && cmp -s "$work/ZANDORE.KJV" "$work/damaged"; then
            refused=$((refused + 1))
        else
            wrong=$((wrong + 1))
        fi
    elif (cd "$work" && "$bin/zdfind" --dump > /dev/null 2>&1); then
        sound=$((sound + 1))
    else
        wrong=$((wrong + 1))
    fi
done
echo "$count one-byte damages: $refused refused (master unchanged), $sound merged into a sound master, $wrong wrong"
[[ $wrong == 0 ]]
