#!/usr/bin/env bash
# Runs every fuzz target for a set time, all at once, one process per target, and prints the
# executions of each as table rows.
#
#   bash bench/fuzz.sh SECONDS
#
#   BUILD_DIR=D   build the fuzz preset into D (default build/fuzz)
#   WORK_DIR=D    working corpora, crash inputs and logs (default build/fuzz-work); each target
#                 starts from fuzz/corpus/NAME plus what earlier runs in D found, so the
#                 repository's seed corpora are never changed
#   TARGETS="a b" only these targets (default: every fuzz/NAME.cmake)
#
# Each target runs with -timeout=5 (an input that takes longer is a hang, kept as a finding)
# and -max_len large enough to cross the 32,000-byte block reads where a target's module reads
# in blocks. A crash or hang leaves its input in WORK_DIR/artifacts/NAME/; the script then exits
# 1. Minimize one with:  BUILD_DIR/bin/fuzz_NAME -minimize_crash=1 -runs=100000 INPUT
set -euo pipefail

seconds=${1:?usage: bash bench/fuzz.sh SECONDS}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/fuzz}
work=${WORK_DIR:-$root/build/fuzz-work}
mkdir -p "$build" "$work"
build=$(cd "$build" && pwd)
work=$(cd "$work" && pwd)

if [[ -z ${TARGETS:-} ]]; then
    TARGETS=$(cd "$root/fuzz" && ls *.cmake | sed 's/\.cmake$//' | tr '\n' ' ')
fi

echo "building the fuzz preset into $build (log: $work/build.log)" >&2
{ cmake --preset fuzz -B "$build" && cmake --build "$build" -j "$(nproc)"; } >"$work/build.log" 2>&1 \
    || { tail -30 "$work/build.log" >&2; exit 1; }

# Inputs up to this size; the targets whose modules read in 32,000-byte blocks get room for
# two block boundaries.
max_len() {
    case $1 in
        scanner | concordance | convert) echo 66000 ;;
        *) echo 4096 ;;
    esac
}

pids=()
for name in $TARGETS; do
    corpus=$work/corpus/$name
    artifacts=$work/artifacts/$name
    mkdir -p "$corpus" "$artifacts"
    cp -n "$root/fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true
    "$build/bin/fuzz_$name" -timeout=5 -max_total_time="$seconds" -max_len="$(max_len "$name")" \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$work/$name.log" 2>&1 &
    pids+=($!)
done

status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

echo "| target | executions | seconds | executions/s | corpus | findings |"
echo "|---|---:|---:|---:|---:|---:|"
for name in $TARGETS; do
    log=$work/$name.log
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    files=$(find "$work/corpus/$name" -type f | wc -l)
    found=$(find "$work/artifacts/$name" -type f | wc -l)
    echo "| $name | ${runs:-?} | ${took:-?} | ${rate:-?} | $files | $found |"
    [[ $found -eq 0 ]] || status=1
done
exit $status
