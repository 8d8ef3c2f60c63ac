#!/usr/bin/env bash
# Prepares the King James text for the benchmarks (and the demo): exports it from Debian's
# bible-kjv package with `bible -f`, imports it with zdimport into OUT_DIR (default build/kjv)
# with the exclusion list below, and builds its concordance there with zdbuild 1 66.
#
#   bash bench/prepare_kjv.sh BIN_DIR [OUT_DIR]
#   bash bench/prepare_kjv.sh --exclude-list      (prints the exclusion list, for scripts/demo.sh)
#   bash bench/prepare_kjv.sh --install-text      (installs bible-kjv where it may, for scripts/demo.sh)
#
# Checks on the way: 31,102 verses exported, 31,102 verse markers (byte 31) in the 66 book
# files, and a zdbuild run that ends with exit code 0, every book in "BookDone", no "Garbage"
# line and a master concordance "ZANDORE.KJV". Quick when already prepared: a stamp records the
# package version, the two programs and this script, and nothing is redone while they match.
source "$(dirname "$0")/lib.sh"
if (($# < 1)); then
    echo "usage: bash bench/prepare_kjv.sh BIN_DIR [OUT_DIR]" >&2
    exit 2
fi

# The exclusion list (docs/importing.md says how it was chosen). "the", "and" and "of" must be
# on it: each stands in more than the 10,900 verses one concordance entry can list, and zdbuild
# would stop with "occurs too many times, must be excluded.". The rest are the function words a
# printed concordance leaves out as well.
exclude_words() {
    cat <<'EOF'
# More verses than one entry can hold (zdtally: 24091, 23867, 18123):
the
and
of
# Function words: articles, pronouns, prepositions, conjunctions, forms of "be" and "shall".
a
an
are
as
at
be
but
by
for
from
he
her
him
his
i
in
is
it
me
my
not
o
on
our
she
shall
that
thee
their
them
they
this
thou
thy
to
unto
us
was
we
were
which
with
ye
you
your
EOF
}

# The text comes from Debian's package; install it where we may, else say what to install.
need_bible() {
    if ! command -v bible >/dev/null 2>&1; then
        if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null 2>&1; then
            echo "prepare_kjv: installing Debian's bible-kjv package" >&2
            export DEBIAN_FRONTEND=noninteractive
            apt-get install -y bible-kjv >/dev/null || {
                apt-get update >/dev/null && apt-get install -y bible-kjv >/dev/null
            }
        else
            echo "prepare_kjv: the King James text comes from Debian's bible-kjv package;" >&2
            echo "install it with:  sudo apt-get install bible-kjv" >&2
            exit 1
        fi
    fi
}

# --install-text: only make sure `bible` is there (scripts/demo.sh uses it).
if [[ $1 == --install-text ]]; then
    need_bible
    exit 0
fi
if [[ $1 == --exclude-list ]]; then
    exclude_words
    exit 0
fi

bin=$(cd "$1" && pwd)
out=${2:-$root/build/kjv}
for program in zdimport zdbuild; do
    [[ -x $bin/$program ]] || { echo "prepare_kjv: no $bin/$program (build it first)" >&2; exit 1; }
done

need_bible

version=$(dpkg-query -W -f='${Version}' bible-kjv 2>/dev/null || echo unknown)
stamp_text=$(
    echo "bible-kjv $version"
    sha256sum "$bin/zdimport" "$bin/zdbuild" "$0" | awk '{print $1}'
)
stamp=$out/.prepared
if [[ -f $stamp && -f $out/ZANDORE.DEF && -f $out/ZANDORE.KJV ]] &&
    [[ $(cat "$stamp") == "$stamp_text" ]]; then
    echo "prepare_kjv: $out is ready (bible-kjv $version)" >&2
    exit 0
fi

mkdir -p "$out"
rm -f "$stamp"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bible -f "Gen1:1-Rev22:21" >"$work/kjv.txt"
verses=$(wc -l <"$work/kjv.txt")
if ((verses != 31102)); then
    echo "prepare_kjv: bible -f gave $verses verses, not the 31,102 of the KJV" >&2
    exit 1
fi
exclude_words >"$work/kjv.xcl"

"$bin/zdimport" --exclude "$work/kjv.xcl" "$work/kjv.txt" "$out" >"$work/import.screen" || {
    cat "$work/import.screen" >&2
    echo "prepare_kjv: zdimport failed" >&2
    exit 1
}

book_files "$out"
markers=$(cat "${files[@]}" | tr -cd '\037' | wc -c)
if ((markers != 31102)); then
    echo "prepare_kjv: the book files hold $markers verse markers, not 31,102" >&2
    exit 1
fi

# A new build, not a merge into the concordance of an earlier run.
rm -f "$out/ZANDORE.KJV" "$out/Garbage"
status=0
(cd "$out" && "$bin/zdbuild" 1 66 </dev/null >"$work/build.screen" 2>&1) || status=$?
done_books=$(tr -d '\r' <"$out/BookDone" 2>/dev/null | grep -c . || true)
if ((status != 0)) || [[ -f $out/Garbage || ! -f $out/ZANDORE.KJV ]] || ((done_books != 66)); then
    tail -n 12 "$work/build.screen" >&2
    [[ -f $out/Garbage ]] && { echo "Garbage:" >&2; cat "$out/Garbage" >&2; }
    echo "prepare_kjv: zdbuild 1 66 in $out ended with exit code $status after $done_books books" >&2
    exit 1
fi

printf '%s\n' "$stamp_text" >"$stamp"
echo "prepare_kjv: $out holds the KJV ($markers verses in 66 books, no Garbage stop," \
    "concordance $(stat -c %s "$out/ZANDORE.KJV") bytes)" >&2
