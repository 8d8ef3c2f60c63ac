#!/usr/bin/env bash
# zdbuild 1 66 over the whole text: wall time and peak resident memory, against the floor of
# the bytes the design must move (every run reads the whole master and writes it anew), with
# the screen going to a file and to a terminal, and with fsync made a no-op to show its cost.
# Prints table rows (best of RUNS, default 3).
#
#   bash bench/bench_zdbuild.sh [BIN_DIR]     (default: build/release/bin)
#
# The text is the imported KJV in build/kjv with its exclusion list (bench/prepare_kjv.sh makes
# it) when it exists, otherwise a synthetic text of a similar size made here. KJV_DIR=DIR names
# another imported text. Needs /usr/bin/time, script (util-linux), strace and a C compiler for
# the floor and the fsync shim; a row whose tool is missing says so.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/release/bin}
runs=${RUNS:-3}
bin=$(cd "$bin" && pwd)
[[ -x $bin/zdbuild ]] || { echo "no $bin/zdbuild (build it first)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "bench_zdbuild: needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

src=${KJV_DIR:-$root/build/kjv}
what="KJV"
if [[ ! -f $src/ZANDORE.DEF && -z ${KJV_DIR:-} && -f $root/bench/prepare_kjv.sh ]]; then
    bash "$root/bench/prepare_kjv.sh" "$bin" >&2 || true
fi
books=(GEN EXO LEV NUM DEU JOS JDG RTH SA1 SA2 KI1 KI2 CH1 CH2 EZR NEH EST JOB PSA PRO ECC SON ISA
       JER LAM EZE DAN HOS JOE AMO OBA JON MIC NAH HAB ZEP HAG ZEC MAL MAT MAR LUK JOH ACT ROM CO1
       CO2 GAL EPH PHI COL TH1 TH2 TI1 TI2 TIT PHM HEB JAM PE1 PE2 JO1 JO2 JO3 JUD REV)
data=$work/data
mkdir -p "$data" "$work/run"
if [[ -f $src/ZANDORE.DEF ]]; then
    for b in "${books[@]}"; do cp "$src/$b.TXT" "$data/"; done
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
        }' >"$data/${books[k]}.TXT"
    done
fi
printf 'DIR=%s/\r\n' "$data" >"$work/run/ZANDORE.DEF"
size=$(cat "$data"/*.TXT | wc -c)

# One build from no master; prints "seconds peak_kb" (the screen goes to $2, or a terminal).
build() {
    local how=$1
    rm -f "$data/ZANDORE.KJV"
    case $how in
        file) (cd "$work/run" && /usr/bin/time -f '%e %M' -o "$work/time" "$bin/zdbuild" 1 66 \
                  </dev/null >"$work/screen") ;;
        nosync) (cd "$work/run" && LD_PRELOAD=$work/nosync.so /usr/bin/time -f '%e %M' \
                  -o "$work/time" "$bin/zdbuild" 1 66 </dev/null >"$work/screen") ;;
        terminal) (cd "$work/run" && TERM=xterm script -q -e -c \
                  "/usr/bin/time -f '%e %M' -o '$work/time' '$bin/zdbuild' 1 66" /dev/null \
                  </dev/null >"$work/tty") ;;
    esac
    cat "$work/time"
}
best_of() {
    local how=$1 i
    for ((i = 0; i < runs; i++)); do build "$how"; done | sort -g | head -1
}
ms() { printf '%.1f' "$(echo "$1 * 1000" | bc -l)"; }

echo "| zdbuild 1 66 ($what, $size bytes of text) | ms | peak RSS KB | x floor |"
echo "|---|---|---|---|"

read -r t_file kb_file < <(best_of file)
count=$(grep -o 'Word count is [0-9]*' "$work/screen" | awk '{print $4}')
master=$(wc -c <"$data/ZANDORE.KJV")
cp "$data/ZANDORE.KJV" "$work/master.file"

# The bytes the design must move: counted once under strace (every read of the master, every
# write of "ZanDore.new", one rename per run).
floor=""
if command -v strace >/dev/null && command -v cc >/dev/null; then
    rm -f "$data/ZANDORE.KJV"
    (cd "$work/run" && strace -f -y -e trace=read,write,rename -o "$work/trace" "$bin/zdbuild" 1 66 \
        </dev/null >/dev/null)
    read -r nruns master_read written < <(awk '
        /rename\("ZanDore.new"/ { runs++ }
        /read\([0-9]+<[^>]*ZANDORE.KJV>/ { r += $NF }
        /write\([0-9]+<[^>]*ZanDore.new>/ { w += $NF }
        END { print runs + 0, r + 0, w + 0 }' "$work/trace")
    cat >"$work/floor.c" <<'EOF'
/* The floor: RUNS times read READ bytes of one file and write WRITE bytes to a new file that is
   renamed over another, in blocks of 64 KiB, as a merge run does without any work per byte. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
int main(int argc, char **argv) {
    long runs = atol(argv[1]), rd = atol(argv[2]), wr = atol(argv[3]);
    static char buf[65536];
    for (long r = 0; r < runs; r++) {
        int in = open("floor.in", O_RDONLY);
        for (long left = rd; left > 0;) { ssize_t n = read(in, buf, left < 65536 ? left : 65536); if (n <= 0) break; left -= n; }
        close(in);
        int out = open("floor.new", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (long left = wr; left > 0;) { ssize_t n = write(out, buf, left < 65536 ? left : 65536); if (n <= 0) return 1; left -= n; }
        close(out);
        rename("floor.new", "floor.out");
    }
    return 0;
}
EOF
    cc -O2 -o "$work/floor" "$work/floor.c"
    head -c "$master" /dev/zero >"$work/floor.in"
    per_read=$(( master_read / nruns )) per_write=$(( written / nruns ))
    floor=$(for ((i = 0; i < 5; i++)); do
        (cd "$work" && /usr/bin/time -f '%e' ./floor "$nruns" "$per_read" "$per_write" 2>&1 >/dev/null)
    done | sort -g | head -1)
fi
ratio() { if [[ -n $floor ]]; then printf '%.1f' "$(echo "$1 / $floor" | bc -l)"; else echo "-"; fi; }

echo "| screen to a file ($count words, master $master bytes) | $(ms "$t_file") | $kb_file | $(ratio "$t_file") |"

if command -v script >/dev/null; then
    read -r t_tty kb_tty < <(best_of terminal)
    if cmp -s "$data/ZANDORE.KJV" "$work/master.file"; then same="same master"; else same="MASTER DIFFERS"; fi
    echo "| screen on a terminal (script -q -c), $same | $(ms "$t_tty") | $kb_tty | $(ratio "$t_tty") |"
else
    echo "| screen on a terminal: no script(1) here | - | - | - |"
fi

if command -v cc >/dev/null; then
    printf '#include <unistd.h>\nint fsync(int fd){(void)fd;return 0;}\nint fdatasync(int fd){(void)fd;return 0;}\n' \
        >"$work/nosync.c"
    cc -O2 -shared -fPIC -o "$work/nosync.so" "$work/nosync.c"
    read -r t_nosync kb_nosync < <(best_of nosync)
    echo "| fsync made a no-op (its cost: $(ms "$(echo "$t_file - $t_nosync" | bc -l)") ms) | $(ms "$t_nosync") | $kb_nosync | $(ratio "$t_nosync") |"
fi

if [[ -n $floor ]]; then
    echo "| floor: $nruns runs reading $(( master_read / 1048576 )) MiB of master (merges and verifications) and writing $(( written / 1048576 )) MiB | $(ms "$floor") | - | 1.0 |"
fi
