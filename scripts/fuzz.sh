#!/usr/bin/env bash
# Runs every fuzz target for a set time, all at once, one process per target, and prints the
# executions of each as table rows.
#
#   bash scripts/fuzz.sh SECONDS
#
#   BUILD_DIR=D   build the fuzz preset into D (default build/fuzz)
#   WORK_DIR=D    working corpora, crash inputs and logs (default build/fuzz-work); each target
#                 starts from fuzz/corpus/NAME plus what earlier runs in D found, so the
#                 repository's seed corpora are never changed
#   TARGETS="a b" only these targets (default: every target, one per folder fuzz/corpus/NAME)
#
# Each target runs with -timeout=5 (an input that takes longer is a hang, kept as a finding)
# and -max_len large enough to cross the 32,000-byte block reads where a target's module reads
# in blocks. A crash or hang leaves its input in WORK_DIR/artifacts/NAME/; the script then exits
# 1. Minimize one with:  BUILD_DIR/bin/fuzz_NAME -minimize_crash=1 -runs=100000 INPUT
set -euo pipefail

seconds=${1:?usage: bash scripts/fuzz.sh SECONDS}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/fuzz}
work=${WORK_DIR:-$root/build/fuzz-work}
mkdir -p "$build" "$work"
build=$(cd "$build" && pwd)
work=$(cd "$work" && pwd)

if [[ -z ${TARGETS:-} ]]; then
    TARGETS=$(find "$root/fuzz/corpus" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort | tr '\n' ' ')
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

# Executions of one finished run: libFuzzer's final figure, or after a crash the last status line.
executions() {
    local n
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$1" | tail -1)
    [[ -n $n ]] || n=$(sed -n 's/^#\([0-9][0-9]*\)[[:space:]].*/\1/p' "$1" | tail -1)
    echo "${n:-0}"
}

# One target for the whole time: a run that stops on a finding is started again for the time
# left (from the corpus it has grown), so one crash does not end the target's share.
fuzz_target() {
    local name=$1 corpus=$work/corpus/$1 artifacts=$work/artifacts/$1
    local deadline=$((SECONDS + seconds)) total=0 left run=0
    mkdir -p "$corpus" "$artifacts"
    cp -n "$root/fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true
    : >"$work/$name.log"
    while (( (left = deadline - SECONDS) > 0 && run < 20 )); do
        run=$((run + 1))
        local status=0
        "$build/bin/fuzz_$name" -timeout=5 -max_total_time="$left" -max_len="$(max_len "$name")" \
            -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$work/$name.run" 2>&1 \
            || status=$?
        total=$((total + $(executions "$work/$name.run")))
        cat "$work/$name.run" >>"$work/$name.log"
        (( status != 0 )) || break
    done
    echo "$total $((seconds - (deadline - SECONDS > 0 ? deadline - SECONDS : 0)))" >"$work/$name.count"
}

pids=()
for name in $TARGETS; do
    fuzz_target "$name" &
    pids+=($!)
done

status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

echo "| target | executions | seconds | executions/s | corpus | findings |"
echo "|---|---:|---:|---:|---:|---:|"
for name in $TARGETS; do
    read -r runs took <"$work/$name.count"
    rate=$((runs / (took > 0 ? took : 1)))
    files=$(find "$work/corpus/$name" -type f | wc -l)
    found=$(find "$work/artifacts/$name" -type f | wc -l)
    echo "| $name | $runs | $took | $rate | $files | $found |"
    [[ $found -eq 0 ]] || status=1
done
exit $status
