# The preamble every bench script shares; source it, then call bench_setup.
#
#   source "$(dirname "$0")/lib.sh"
#   bench_setup "${1:-}" DEFAULT_RUNS PROGRAM...
#
# bench_setup sets root (the checkout), bin (BIN_DIR, default build/release/bin, made absolute),
# runs (RUNS, else DEFAULT_RUNS) and work (a temporary folder removed on exit), and stops with a
# message when one of the PROGRAMs is not in bin. BOOKS holds the file names of the 66 books in
# their order; bench_kjv sets data to the imported KJV (KJV_DIR, default build/kjv, prepared by
# bench/prepare_kjv.sh when missing) or to "" when there is none.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

BOOKS=(GEN EXO LEV NUM DEU JOS JDG RTH SA1 SA2 KI1 KI2 CH1 CH2 EZR NEH EST JOB PSA PRO ECC SON ISA
       JER LAM EZE DAN HOS JOE AMO OBA JON MIC NAH HAB ZEP HAG ZEC MAL MAT MAR LUK JOH ACT ROM CO1
       CO2 GAL EPH PHI COL TH1 TH2 TI1 TI2 TIT PHM HEB JAM PE1 PE2 JO1 JO2 JO3 JUD REV)

bench_setup() {
    local program
    bin=${1:-$root/build/release/bin}
    runs=${RUNS:-$2}
    shift 2
    bin=$(cd "$bin" && pwd)
    for program in "$@"; do
        [[ -x $bin/$program ]] || { echo "no $bin/$program (build it first)" >&2; exit 1; }
    done
    work=$(mktemp -d)
    # shellcheck disable=SC2064  # the folder is known now
    trap "rm -rf '$work'" EXIT
}

# Sets data to the folder of the imported KJV, or to "" when there is none and none can be made.
bench_kjv() {
    data=${KJV_DIR:-$root/build/kjv}
    if [[ ! -f $data/ZANDORE.DEF && -z ${KJV_DIR:-} ]]; then
        bash "$root/bench/prepare_kjv.sh" "$bin" >&2 || true
    fi
    [[ -f $data/ZANDORE.DEF ]] || data=""
}

# The paths of the 66 book files in folder $1, into the array files.
book_files() {
    local b
    files=()
    for b in "${BOOKS[@]}"; do files+=("$1/$b.TXT"); done
}

# Nanoseconds since the epoch (date +%s%N: GNU date; bash's EPOCHREALTIME where it is not).
now_ns() {
    if [[ -n ${EPOCHREALTIME:-} ]]; then
        local t=${EPOCHREALTIME/[.,]/}
        echo "${t}000"
    else
        date +%s%N
    fi
}

# Milliseconds between two now_ns values, with one decimal.
ms_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b - a) / 1e6 }'; }

# Seconds (a decimal) as milliseconds with one decimal.
ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }

# a / b with two decimals, "-" when b is empty or 0.
ratio() { awk -v a="$1" -v b="${2:-0}" 'BEGIN { if (b + 0 == 0) print "-"; else printf "%.2f", a / b }'; }

# Numbers on stdin, one a line: prints "median min max".
stats() {
    sort -g | awk '{ v[NR] = $1 }
        END { if (NR == 0) { print "0 0 0"; exit }
              m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
              printf "%.1f %.1f %.1f\n", m, v[1], v[NR] }'
}
median() { stats | awk '{ print $1 }'; }

# The C compiler for the small helper programs of bench/ (cc, gcc or clang), or "" when none.
bench_cc() {
    local c
    for c in cc gcc clang; do
        if command -v "$c" >/dev/null; then echo "$c"; return; fi
    done
    echo ""
}
