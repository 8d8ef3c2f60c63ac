#!/usr/bin/env bash
# Pairs of writers started at the same moment on one master, and what each pair leaves: one
# complete result and one clear refusal ("... in use by another program.", exit 1), or two
# complete runs one after the other; never a mixed or damaged master. Prints one line per kind of
# pair and exits 1 if any pair ended otherwise.
#
#   bash tests/reliability/simultaneous_writers.sh BIN_DIR [PAIRS]
#
# BIN_DIR holds the programs (build/release/bin); PAIRS is the count per kind (default 50).
set -euo pipefail
bin=$(cd "$1" && pwd)
pairs=${2:-50}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Five book texts of 20,000 words each (several sort runs per book): words from a fixed stream.
mkdir -p "$work/c/BIBLE" "$work/a" "$work/w1" "$work/w2"
for book in 1 2 3 4 5; do
    awk -v seed="$book" 'BEGIN {
        srand(seed); n = 0
        for (v = 1; v <= 2000; v++) {
            printf "%c    %d:%d ", 31, 1 + int(v / 200), 1 + v % 200
            for (w = 0; w < 10; w++) {
                len = 2 + int(rand() * 7); word = ""
                for (c = 0; c < len; c++) word = word sprintf("%c", 97 + int(rand() * (c ? 6 : 26)))
                printf "%s ", word
            }
            printf "\r\n"
        }
    }' > "$work/c/BIBLE/B$book.TXT"
done
printf 'B1.TXT,B1\r\nB2.TXT,B2\r\nB3.TXT,B3\r\nB4.TXT,B4\r\nB5.TXT,B5\r\n' > "$work/c/BIBLE/ConBooks.txt"
export ZANDORE_DRIVE_C="$work/c" ZANDORE_DRIVE_A="$work/a"
master="$work/c/BIBLE/ZANDORE.KJV"

(cd "$work/w1" && "$bin/zdbuild" 1 5 > /dev/null)
cp "$master" "$work/reference"
# The reference master as a disk set, for the loads.
(cd "$work/w1" && "$bin/zdunload" 'C:\BIBLE\ZANDORE.KJV' A:ZANDORE.KJV < /dev/null > /dev/null)

# run NAME FOLDER PROGRAM ARGS...: in the background, its output and exit code kept under NAME.
run() {
    local name=$1 folder=$2
    shift 2
    (
        rc=0
        cd "$folder" && "$@" < /dev/null > "$work/$name.out" 2>&1 || rc=$?
        echo "$rc" > "$work/$name.rc"
    ) &
}

failed=0
pair_kind() {
    local kind=$1 setup=$2
    local refused=0 sequential=0 wrong=0
    for ((i = 0; i < pairs; i++)); do
        eval "$setup"
        rm -f "$work"/x.* "$work"/y.*
        run x "${first[@]}"
        run y "${second[@]}"
        wait
        local rx ry
        rx=$(cat "$work/x.rc") ry=$(cat "$work/y.rc")
        if ! cmp -s "$master" "$work/reference"; then
            wrong=$((wrong + 1))
        elif [[ $rx == 0 && $ry == 0 ]]; then
            sequential=$((sequential + 1))
        elif [[ "$rx$ry" == 01 || "$rx$ry" == 10 ]] && grep -q 'in use by another program\.' "$work"/x.out "$work"/y.out; then
            refused=$((refused + 1))
        else
            wrong=$((wrong + 1))
        fi
    done
    printf '%-44s %3d pairs: %3d one refused, %3d one after the other, %d wrong\n' \
        "$kind" "$pairs" "$refused" "$sequential" "$wrong"
    [[ $wrong == 0 ]] || failed=1
}

pair_kind "zdbuild + zdbuild, one folder" \
    'rm -f "$master"; first=("$work/w1" "$bin/zdbuild" 1 5); second=("$work/w1" "$bin/zdbuild" 1 5)'
pair_kind "zdbuild + zdbuild, two folders, one DIR" \
    'rm -f "$master"; first=("$work/w1" "$bin/zdbuild" 1 5); second=("$work/w2" "$bin/zdbuild" 1 5)'
pair_kind "zdbuild + zdload into its master" \
    'rm -f "$master"; first=("$work/w1" "$bin/zdbuild" 1 5); second=("$work/w2" "$bin/zdload" A:ZANDORE.KJV "C:\\BIBLE\\ZANDORE.KJV")'
pair_kind "zdload + zdload into one target" \
    'rm -f "$master"; first=("$work/w1" "$bin/zdload" A:ZANDORE.KJV "C:\\BIBLE\\ZANDORE.KJV"); second=("$work/w2" "$bin/zdload" A:ZANDORE.KJV "C:\\BIBLE\\ZANDORE.KJV")'
# A load of a set that an unload is writing at that moment: the load is refused, or finds no set
# yet, or comes after the unload; its copy is the whole set or absent, never a cut copy
# reported as "Transfer complete" (the loads without the disks' lock did that). Eight blocks a
# disk, so that the set is written over several disks.
copy="$work/c/BIBLE/COPY.KJV"
refused=0 sequential=0 early=0 wrong=0
for ((i = 0; i < pairs; i++)); do
    rm -f "$work"/a/SET.KJ* "$copy" "$work"/x.* "$work"/y.*
    run x "$work/w1" env ZANDORE_DISK_SIZE_A=256000 "$bin/zdunload" 'C:\BIBLE\ZANDORE.KJV' A:SET.KJV
    run y "$work/w2" "$bin/zdload" A:SET.KJV 'C:\BIBLE\COPY.KJV'
    wait
    rx=$(cat "$work/x.rc") ry=$(cat "$work/y.rc")
    if [[ -e $copy ]] && ! cmp -s "$copy" "$work/reference"; then
        wrong=$((wrong + 1))
    elif [[ $ry == 0 && $rx == 0 ]]; then
        sequential=$((sequential + 1))
    elif [[ $rx == 0 && $ry == 1 && ! -e $copy ]] && grep -q 'in use by another program\.' "$work/y.out"; then
        refused=$((refused + 1))
    elif [[ $rx == 0 && $ry == 1 && ! -e $copy ]] && grep -q 'SET.KJ1 - file not found' "$work/y.out"; then
        early=$((early + 1))
    elif [[ $rx == 1 && $ry == 1 && ! -e $copy ]] && grep -q 'in use by another program\.' "$work/x.out" &&
        grep -q 'SET.KJ1 - file not found' "$work/y.out"; then
        early=$((early + 1)) # the load came first and held the disks: the unload was refused
    else
        [[ -n ${DEBUG:-} ]] && { echo "== $rx $ry"; tail -3 "$work/x.out" "$work/y.out"; }
        wrong=$((wrong + 1))
    fi
done
printf '%-44s %3d pairs: %3d one refused, %3d one after the other, %d no set yet, %d wrong\n' \
    "zdunload + zdload of its set" "$pairs" "$refused" "$sequential" "$early" "$wrong"
[[ $wrong == 0 ]] || failed=1
exit $failed
