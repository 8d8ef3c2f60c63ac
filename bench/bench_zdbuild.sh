#!/usr/bin/env bash
# zdbuild FIRST LAST over a whole text, side by side in one run with its two floors: a plain
# program (bench/floor.c) that replays the build's own sequence of whole-master reads and
# rewrites, once with the build's fsync of the new master, rename and fsync of the folder per
# merge, once without any fsync (set beside zdbuild with fsync made a no-op). The runs are
# interleaved (zdbuild, floor, zdbuild without fsync, floor without fsync) RUNS times (default 5);
# every figure is the median. Also user and system CPU and the peak resident memory of zdbuild,
# and a build with the screen on a terminal (script -q -c).
#
#   bash bench/bench_zdbuild.sh [BIN_DIR]     (default: build/release/bin)
#
# The text is the imported KJV in build/kjv with its exclusion list (bench/prepare_kjv.sh makes
# it); KJV_DIR=DIR names another imported text. BUILD_TEXT=DIR builds the books of DIR instead
# (its ConBooks.txt, CONWORD.XCL and book files; bench/bench_corpus.sh uses it) with
# BUILD_LAST=N its last book, BUILD_SEQUENCE=FILE keeps the recorded sequence there, and
# BUILD_NOSYNC=0 leaves out the pair without fsync.
# Needs /usr/bin/time, strace (to record the sequence once) and a C compiler for the floor and
# the fsync shim; a row whose tool is missing says so.
source "$(dirname "$0")/lib.sh"
bench_setup "${1:-}" 5 zdbuild
[[ -x /usr/bin/time ]] || { echo "bench_zdbuild: needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

data=$work/data
mkdir -p "$data" "$work/run" "$work/floor"
last=${BUILD_LAST:-66}
if [[ -n ${BUILD_TEXT:-} ]]; then
    what=$(basename "$BUILD_TEXT")
    cp "$BUILD_TEXT"/*.TXT "$data/"
    for f in ConBooks.txt CONWORD.XCL; do [[ -f $BUILD_TEXT/$f ]] && cp "$BUILD_TEXT/$f" "$data/"; done
else
    bench_kjv
    src=$data
    data=$work/data
    if [[ -n $src ]]; then
        what="KJV"
        for b in "${BOOKS[@]}"; do cp "$src/$b.TXT" "$data/"; done
        [[ -f $src/CONWORD.XCL ]] && cp "$src/CONWORD.XCL" "$data/"
    else
        # About 4.3 MB like the KJV: 66 books of 470 verses of 22 words over 14,000 made-up words.
        what="synthetic text"
        for ((k = 0; k < 66; k++)); do
            awk -v seed="$k" 'BEGIN {
                srand(seed + 1)
                for (v = 1; v <= 470; v++) {
                    line = sprintf("%cGE  %d:%d ", 31, int(v / 30) + 1, v % 30 + 1)
                    for (i = 1; i <= 22; i++) {
                        n = int(rand() * rand() * 14000); w = ""
                        do { w = w sprintf("%c", 97 + n % 26); n = int(n / 26) } while (n > 0)
                        line = line w "xe "
                    }
                    printf "%s\r\n", line
                }
            }' >"$data/${BOOKS[k]}.TXT"
        done
    fi
fi
printf 'DIR=%s/\r\n' "$data" >"$work/run/ZANDORE.DEF"
size=$(cat "$data"/*.TXT | wc -c)

cc=$(bench_cc)
nosync=${BUILD_NOSYNC:-1}
if [[ -n $cc ]]; then
    printf '#include <unistd.h>\nint fsync(int fd){(void)fd;return 0;}\nint fdatasync(int fd){(void)fd;return 0;}\n' \
        >"$work/nosync.c"
    "$cc" -O2 -shared -fPIC -o "$work/nosync.so" "$work/nosync.c"
    "$cc" -O2 -o "$work/floor_replay" "$root/bench/floor.c"
fi

# One build from no master: appends "wall_ms user_s sys_s peak_kb" to the file $2.
build() {
    local how=$1 t0 t1 pre=()
    rm -f "$data/ZANDORE.KJV"
    [[ $how == nosync ]] && pre=(env "LD_PRELOAD=$work/nosync.so")
    t0=$(now_ns)
    case $how in
        file | nosync)
            (cd "$work/run" && "${pre[@]}" /usr/bin/time -f '%U %S %M' -o "$work/time" \
                "$bin/zdbuild" 1 "$last" </dev/null >"$work/screen") ;;
        terminal)
            (cd "$work/run" && TERM=xterm script -q -e -c \
                "/usr/bin/time -f '%U %S %M' -o '$work/time' '$bin/zdbuild' 1 $last" /dev/null \
                </dev/null >"$work/tty") ;;
    esac
    t1=$(now_ns)
    echo "$(ms_between "$t0" "$t1") $(cat "$work/time")" >>"$2"
}
# One replay of the sequence: appends its wall time in ms to the file $2.
floor() {
    local t0 t1
    rm -f "$work/floor/master"
    t0=$(now_ns)
    "$work/floor_replay" "$sequence" "$work/floor" "$1"
    t1=$(now_ns)
    ms_between "$t0" "$t1" >>"$2"
    echo >>"$2"
}
column() { awk -v c="$1" '{ print $c }' "$2" | median; }

# The sequence of the master's sizes, recorded once under strace: every whole read of the
# master (merges and verifications), every new master written and renamed over it.
sequence=${BUILD_SEQUENCE:-$work/sequence}
if [[ ! -s $sequence ]] && command -v strace >/dev/null && [[ -n $cc ]]; then
    rm -f "$data/ZANDORE.KJV"
    (cd "$work/run" && strace -f -y -e trace=read,write,close,rename -o "$work/trace" \
        "$bin/zdbuild" 1 "$last" </dev/null >/dev/null)
    awk '
        function fd(line) { match(line, /\([0-9]+</); return substr(line, RSTART + 1, RLENGTH - 2) }
        function result(line,   a, n) { n = split(line, a, "= "); return a[n] + 0 }
        /^[0-9]+ +read\([0-9]+<[^>]*\/ZANDORE\.KJV>/ { got[fd($0)] += result($0) }
        /^[0-9]+ +close\([0-9]+<[^>]*\/ZANDORE\.KJV>/ { k = fd($0); print "R", got[k] + 0; got[k] = 0 }
        /^[0-9]+ +write\([0-9]+<[^>]*\/ZanDore\.new>/ { w += result($0) }
        /^[0-9]+ +rename\("ZanDore\.new"/ { print "W", w + 0; w = 0 }' "$work/trace" >"$sequence.tmp"
    mv "$sequence.tmp" "$sequence"
    rm -f "$work/trace"
fi
have_floor=0
[[ -s $sequence && -n $cc ]] && have_floor=1

for ((i = 0; i < runs; i++)); do
    build file "$work/t.file"
    ((have_floor)) && floor sync "$work/t.floor"
    if [[ -n $cc ]] && ((nosync)); then
        build nosync "$work/t.nosync"
        ((have_floor)) && floor nosync "$work/t.floor0"
    fi
done
count=$(grep -o 'Word count is [0-9]*' "$work/screen" | awk '{print $4}')
master=$(wc -c <"$data/ZANDORE.KJV")
cp "$data/ZANDORE.KJV" "$work/master.file"

wall=$(column 1 "$work/t.file")
echo "| zdbuild 1 $last ($what, $size bytes of text; $count words, master $master bytes) | ms | user ms | sys ms | peak RSS KB | x its floor |"
echo "|---|---|---|---|---|---|"
fl="" fl0=""
if ((have_floor)); then
    fl=$(column 1 "$work/t.floor")
    ((nosync)) && fl0=$(column 1 "$work/t.floor0")
fi
row() {  # name file floor
    echo "| $1 | $(column 1 "$2") | $(ms "$(column 2 "$2")") | $(ms "$(column 3 "$2")") |" \
        "$(column 4 "$2") | $(ratio "$(column 1 "$2")" "$3") |"
}
row "zdbuild, screen to a file" "$work/t.file" "$fl"
if ((have_floor)); then
    reads=$(grep -c '^R' "$sequence") writes=$(grep -c '^W' "$sequence")
    read_mib=$(awk '$1 == "R" { s += $2 } END { printf "%d", s / 1048576 }' "$sequence")
    write_mib=$(awk '$1 == "W" { s += $2 } END { printf "%d", s / 1048576 }' "$sequence")
    echo "| durable floor: $reads whole-master reads ($read_mib MiB), $writes rewrites ($write_mib MiB), each fsync + rename + folder fsync | $fl | - | - | - | 1.00 |"
else
    echo "| durable floor: needs strace and a C compiler | - | - | - | - | - |"
fi
if [[ -n $cc ]] && ((nosync)); then
    row "zdbuild, fsync a no-op (LD_PRELOAD)" "$work/t.nosync" "$fl0"
    ((have_floor)) && echo "| floor without fsync: the same reads and rewrites | $fl0 | - | - | - | 1.00 |"
fi

if command -v script >/dev/null && [[ -z ${BUILD_TEXT:-} ]]; then
    for ((i = 0; i < runs; i++)); do build terminal "$work/t.tty"; done
    if cmp -s "$data/ZANDORE.KJV" "$work/master.file"; then same="same master"; else same="MASTER DIFFERS"; fi
    row "zdbuild, screen on a terminal (script -q -c), $same" "$work/t.tty" "$fl"
fi

# The write calls of one build (of the screen to a file), and how many of them go to
# TempCord.txt: the scan holds the records of many verses for one request.
if command -v strace >/dev/null; then
    rm -f "$data/ZANDORE.KJV"
    (cd "$work/run" && strace -f -y -e trace=write -o "$work/writes" "$bin/zdbuild" 1 "$last" \
        </dev/null >/dev/null)
    echo "| write calls of one build (strace): $(grep -c 'write(' "$work/writes")," \
        "$(grep -c 'TempCord\.txt>' "$work/writes") of them to TempCord.txt | - | - | - | - | - |"
    rm -f "$work/writes"
fi
