#!/usr/bin/env bash
# Builds the programs as a user would install them and checks what the user gets:
#   bash check_install.sh BUILD_DIR FILES_LIST MANPAGES(0|1) SOURCE_DIR [CXX]
# - BUILD_DIR is configured from SOURCE_DIR with CMake's default generator (Unix Makefiles),
#   without the tests, and built (kept between runs, so only the first one takes long);
# - `cmake --install` puts exactly the files of FILES_LIST (the manual pages only when MANPAGES is 1) and every
#   SOURCE_DIR/docs/*.md under share/doc/zandore/docs;
# - the installed programs run: zdimport a one-book text, zdbuild 1 1, zdfind, zdtally, and
#   they have no fault switch (ZANDORE_FAULT_AT changes nothing);
# - every manual page is roff that groff (and mandoc, where installed) reads without a warning;
# - the bash completion offers zdfind's options, the concordance's words and zdimport's formats.
set -euo pipefail
build=$1 list=$2 manpages=$3 source=$4 cxx=${5:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

command -v make >/dev/null || {
    echo "SKIP: make is not installed (Debian's make); the Makefiles build was not tried"
    exit 77
}
# With Debian's hardening flags, as the programs preset builds the package.
hardening=(-DCMAKE_CXX_FLAGS="-D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security"
           -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro,-z,now" -DCMAKE_MODULE_LINKER_FLAGS="-Wl,-z,relro,-z,now")
configure=(-S "$source" -B "$build" -G "Unix Makefiles" -DZD_TESTS=OFF -DZD_FUZZ=OFF
           -DZD_MANPAGES="$manpages" "${hardening[@]}")
[[ -z $cxx ]] || configure+=(-DCMAKE_CXX_COMPILER="$cxx")
{ cmake "${configure[@]}" && cmake --build "$build" -j 4; } >"$work/build.log" 2>&1 || {
    cat "$work/build.log" >&2
    fail "the Makefiles build"
}
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || {
    cat "$work/install.log" >&2
    fail "cmake --install"
}

{
    # zdimport's SWORD module exists only in a build that found libsword.
    if [[ -e $build/lib/zandore/zdimport-sword.so ]]; then cat "$list"; else grep -v '^lib/zandore/' "$list"; fi |
        if [[ $manpages == 1 ]]; then cat; else grep -v '^share/man/'; fi
    for doc in "$source"/docs/*.md; do echo "share/doc/zandore/docs/${doc##*/}"; done
} | LC_ALL=C sort >"$work/want"
(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort) >"$work/got"
diff -u "$work/want" "$work/got" || fail "the installed files differ from $list (- expected, + installed)"
for program in "$prefix"/bin/*; do
    [[ -x $program ]] || fail "$program is not executable"
done

# The installed programs, from the prefix only.
export PATH=$prefix/bin:/usr/bin:/bin
data=$work/data
mkdir -p "$data"
printf 'Ge1:1 In the beginning God created the heaven and the earth.\nGe1:2 And the earth was without form, and void.\n' >"$work/text.txt"
printf 'the\nand\n' >"$work/words.txt"
zdimport --help >/dev/null || fail "zdimport --help"
zdfind --help >/dev/null || fail "zdfind --help"
zdimport --exclude="$work/words.txt" "$work/text.txt" "$data" >"$work/import.log" ||
    fail "zdimport: $(cat "$work/import.log")"
(cd "$data" && zdbuild 1 1 </dev/null >"$work/build.log") || fail "zdbuild 1 1: $(cat "$work/build.log")"
[[ -s $data/ZANDORE.KJV ]] || fail "zdbuild made no concordance"
found=$(cd "$data" && zdfind earth 2>"$work/count") || fail "zdfind earth"
[[ $found == $'GE 1:1\nGE 1:2' && $(<"$work/count") == '2 verses' ]] ||
    fail "zdfind earth printed: $found / $(<"$work/count")"
(cd "$data" && zdtally earth </dev/null >"$work/tally.log") || fail "zdtally earth"
grep -q 'Word earth found 2 times.' "$work/tally.log" || fail "zdtally: $(cat "$work/tally.log")"
# No fault switch: the first file operation would fail and leave the hit file.
(cd "$data" && ZANDORE_FAULT_AT=1 ZANDORE_FAULT_HIT="$work/hit" zdbuild 1 1 </dev/null >/dev/null) ||
    fail "zdbuild 1 1 under ZANDORE_FAULT_AT=1: the installed program has the fault switch"
[[ ! -e $work/hit ]] || fail "the installed zdbuild honoured ZANDORE_FAULT_AT"

# --sword loads its module from the prefix, found from the installed program's own folder.
if [[ -e $prefix/lib/zandore/zdimport-sword.so ]] && [[ -d /usr/share/sword/modules/texts/ztext/engKJV2006eb ]]; then
    mkdir "$work/sword"
    zdimport --sword=engKJV2006eb "$work/sword" >"$work/sword.log" || fail "zdimport --sword: $(cat "$work/sword.log")"
    grep -q '^engKJV2006eb: 31102 verses, SWORD module' "$work/sword.log" || fail "zdimport --sword: $(cat "$work/sword.log")"
fi

# The manual pages: man(1) renders them through groff, whose warnings would show to the reader.
if [[ $manpages == 1 ]]; then
    command -v groff >/dev/null || {
        echo "SKIP: groff is not installed (Debian's groff-base); the pages were not checked"
        exit 77
    }
    for page in "$prefix"/share/man/man*/*.gz; do
        warnings=$(gzip -dc "$page" | groff -man -ww -z 2>&1) || fail "groff failed on $page"
        [[ -z $warnings ]] || fail "groff warns about $page: $warnings"
        gzip -dc "$page" | grep -q '^\.TH ' || fail "$page has no .TH line"
        # Underscores scdoc did not take for emphasis stay in the text: "_word_", "X__Y".
        stray=$(gzip -dc "$page" | groff -man -Tascii -P-bcou 2>/dev/null |
            grep -E '(^|[^A-Za-z0-9\\])_[A-Za-z][A-Za-z0-9-]*_([^A-Za-z0-9]|$)|[A-Za-z]__' || true)
        [[ -z $stray ]] || fail "$page shows stray underscores: $stray"
        if command -v mandoc >/dev/null; then
            warnings=$(gzip -dc "$page" | mandoc -T lint -W warning 2>&1) || true
            [[ -z $warnings ]] || fail "mandoc -T lint warns about $page: $warnings"
        fi
    done
fi

# The completion, as bash-completion loads it.
complete_words() {
    local dir=$1 script=$2
    shift 2
    (
        cd "$dir"
        # shellcheck disable=SC1090
        source "$prefix/share/bash-completion/completions/$script"
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        "_$script" 2>/dev/null || true
        printf '%s\n' "${COMPREPLY[@]}"
    )
}
[[ $(complete_words "$data" zdfind zdfind --te) == --text ]] || fail "zdfind --te does not complete"
[[ $(complete_words "$data" zdfind zdfind EA) == earth ]] || fail "zdfind EA does not complete to earth"
[[ $(complete_words "$data" zdfind zdfind -- w) == $'was\nwithout' ]] || fail "zdfind -- w"
[[ $(complete_words "$work" zdfind zdfind -C data EA) == earth ]] || fail "zdfind -C data EA"
[[ $(complete_words "$work" zdfind zdfind --data da) == data ]] || fail "zdfind --data da"
[[ $(complete_words "$data" zdfind zdfind --forms = s) == spanish ]] || fail "zdfind --forms=s"
[[ $(complete_words "$data" zdimport zdimport --format = u) == usfm ]] || fail "zdimport --format=u"
[[ $(complete_words "$data" zdimport zdimport --for) == --format= ]] || fail "zdimport --for"
[[ $(complete_words "$data" zdimport zdimport --canon = a) == all ]] || fail "zdimport --canon=a"
[[ $(complete_words "$data" zdimport zdimport --exclude-c) == --exclude-common= ]] ||
    fail "zdimport --exclude-c"
# The Debian package: libsword only recommended, and lintian finds no error or warning.
if command -v lintian >/dev/null && command -v dpkg-shlibdeps >/dev/null && [[ $manpages == 1 ]]; then
    rm -f "$build"/*.deb
    (cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || fail "cpack: $(cat "$work/cpack.log")"
    deb=$(echo "$build"/*.deb)
    dpkg-deb -f "$deb" Depends | grep -q libsword && fail "libsword is in Depends: $(dpkg-deb -f "$deb" Depends)"
    if [[ -e $build/lib/zandore/zdimport-sword.so ]]; then
        dpkg-deb -f "$deb" Recommends | grep -q libsword || fail "libsword is not in Recommends"
    fi
    lint=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -E '^[EW]: ' || true)
    [[ -z $lint ]] || fail "lintian on $deb: $lint"
fi
echo "install: $(wc -l <"$work/got") files, programs, pages, completion and package"
