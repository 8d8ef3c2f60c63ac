#!/usr/bin/env bash
# zdbuild over a corpus 16 times the KJV (bench/make_corpus.py: every word's variants, packed
# into books within the layout's limits), side by side with its durable floor, the replay of the
# build's own whole-master reads and rewrites with the same fsync, rename and folder fsync per
# merge (bench/bench_zdbuild.sh does the timing). Three interleaved runs of each by default
# (RUNS=N for another count): the floor alone moves by a tenth from one run to the next, and a
# build of it takes tens of seconds.
#
#   bash bench/bench_corpus.sh [BIN_DIR]     (default: build/release/bin)
#
# The corpus is made once in build/corpus16 (CORPUS_DIR=DIR elsewhere, CORPUS_FACTOR=N for
# another size) from the imported KJV of bench/prepare_kjv.sh, and remade when the KJV or the
# generator changes; the build's sequence of master sizes is recorded once beside it.
# bench: once
source "$(dirname "$0")/lib.sh"
bench_setup "${1:-}" 3 zdbuild
bench_kjv
[[ -n $data ]] || { echo "bench_corpus: needs the imported KJV (bench/prepare_kjv.sh)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "bench_corpus: needs python3" >&2; exit 1; }

factor=${CORPUS_FACTOR:-16}
corpus=${CORPUS_DIR:-$root/build/corpus$factor}
stamp_text=$(
    echo "factor $factor"
    cat "$data/.prepared" 2>/dev/null || sha256sum "$data"/*.TXT | sha256sum
    sha256sum "$root/bench/make_corpus.py" | awk '{print $1}'
)
if [[ ! -f $corpus/.made || $(cat "$corpus/.made") != "$stamp_text" ]]; then
    echo "bench_corpus: making the corpus in $corpus" >&2
    rm -rf "$corpus"
    mkdir -p "$corpus"
    python3 "$root/bench/make_corpus.py" "$data" "$corpus" "$factor" >"$work/books"
    printf '%s\n' "$stamp_text" >"$corpus/.made"
fi
books=$(grep -c . "$corpus/ConBooks.txt")

BUILD_TEXT=$corpus BUILD_LAST=$books BUILD_SEQUENCE=$corpus/.sequence BUILD_NOSYNC=${CORPUS_NOSYNC:-0} \
    RUNS=$runs bash "$root/bench/bench_zdbuild.sh" "$bin"
