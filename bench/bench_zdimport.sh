#!/usr/bin/env bash
# zdimport beside the field's own tools on the same texts, run in turn (A B A B ...), with wall
# time (median of RUNS, default 5, to a tenth of a millisecond), processor time (user + system,
# median, GNU time's 10 ms steps) and peak memory (GNU time's maximum resident size, the most of
# the runs):
#   - the WEB through --sword: zdimport --sword=engWEB2015eb OUT (its 66 books, as a user
#     imports it) and with --canon=all (all 81) beside mod2imp engWEB2015eb > /dev/null
#     (package libsword-utils), which reads the same module through the same library and
#     writes its raw markup;
#   - bibledit's OSIS KJV: zdimport kjv.xml OUT beside osis2mod building a SWORD module from
#     the same file (osis2mod OUT kjv.xml -v KJV).
# A case whose package (sword-text-web, bibledit-data, libsword-utils) is absent prints a row
# saying so. The outputs go to a folder in /dev/shm when there is one, so that zdimport's fsyncs
# measure the program rather than the disk.
#
#   bash bench/bench_zdimport.sh [BIN_DIR]     (default: build/release/bin)
source "$(dirname "$0")/lib.sh"
bench_setup "${1:-}" 5 zdimport

[[ -x /usr/bin/time ]] || { echo "GNU time (/usr/bin/time) is needed for the peak memory" >&2; exit 1; }
out_root=$work
[[ -d /dev/shm && -w /dev/shm ]] && out_root=$(mktemp -d /dev/shm/zdimport-bench.XXXXXX)
# shellcheck disable=SC2064
trap "rm -rf '$work' '$out_root'" EXIT

# Runs "$@" once; prints "wall-milliseconds cpu-milliseconds peak-kilobytes".
measure() {
    local t0 t1 user sys peak
    t0=$(now_ns)
    /usr/bin/time -f '%U %S %M' -o "$work/time" "$@" >/dev/null 2>&1 </dev/null || {
        echo "failed: $*" >&2
        exit 1
    }
    t1=$(now_ns)
    read -r user sys peak <"$work/time"
    echo "$(ms_between "$t0" "$t1") $(ms "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')") $peak"
}

# pair NAME PEER -- A... -- B...: RUNS pairs, then one table row.
pair() {
    local name=$1 peer=$2 i a b ca cb
    shift 2
    local -a cmd_a=() cmd_b=()
    [[ $1 == -- ]] && shift
    while [[ $1 != -- ]]; do cmd_a+=("$1"); shift; done
    shift
    cmd_b=("$@")
    : >"$work/a" && : >"$work/b"
    for ((i = 0; i < runs; i++)); do
        rm -rf "$out_root/a" "$out_root/b" && mkdir -p "$out_root/a" "$out_root/b"
        measure "${cmd_a[@]}" >>"$work/a"
        measure "${cmd_b[@]}" >>"$work/b"
    done
    a=$(awk '{ print $1 }' "$work/a" | median)
    b=$(awk '{ print $1 }' "$work/b" | median)
    ca=$(awk '{ print $2 }' "$work/a" | median)
    cb=$(awk '{ print $2 }' "$work/b" | median)
    echo "| $name | $a | $b | $(ratio "$a" "$b") | $ca | $cb | $(ratio "$ca" "$cb") |" \
         "$(awk '{ print $3 }' "$work/a" | sort -n | tail -1) |" \
         "$(awk '{ print $3 }' "$work/b" | sort -n | tail -1) | $peer |"
}

echo "| zdimport beside the field's tools | zdimport ms | peer ms | ratio | zdimport cpu ms | peer cpu ms | cpu ratio | zdimport peak KB | peer peak KB | peer |"
echo "|---|---|---|---|---|---|---|---|---|---|"

if [[ -f /usr/share/sword/mods.d/engWEB2015eb.conf ]] && command -v mod2imp >/dev/null; then
    pair "WEB through --sword (66 books)" "mod2imp engWEB2015eb > /dev/null" \
        -- "$bin/zdimport" --sword=engWEB2015eb "$out_root/a" \
        -- sh -c 'mod2imp engWEB2015eb > /dev/null'
    pair "WEB through --sword --canon=all (81 books)" "mod2imp engWEB2015eb > /dev/null" \
        -- "$bin/zdimport" --canon=all --sword=engWEB2015eb "$out_root/a" \
        -- sh -c 'mod2imp engWEB2015eb > /dev/null'
else
    echo "| WEB through --sword: sword-text-web or libsword-utils is not installed | - | - | - | - | - | - | - | - | - |"
fi

kjv_xml=/usr/share/bibledit/sources/kjv.xml
if [[ -f $kjv_xml ]] && command -v osis2mod >/dev/null; then
    pair "bibledit's OSIS kjv.xml" "osis2mod DIR kjv.xml -v KJV" \
        -- "$bin/zdimport" "$kjv_xml" "$out_root/a" \
        -- osis2mod "$out_root/b" "$kjv_xml" -v KJV
else
    echo "| bibledit's OSIS kjv.xml: bibledit-data or libsword-utils is not installed | - | - | - | - | - | - | - | - | - |"
fi
