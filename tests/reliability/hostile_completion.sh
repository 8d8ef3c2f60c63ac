#!/usr/bin/env bash
# The bash completions of zdimport and zdfind take module names and concordance words as data:
# a SWORD module file or a master holding $(...), `...` or ; runs nothing on TAB, and every
# word offered is quoted, so the command line the user runs gets it as one literal word.
#
#   bash tests/reliability/hostile_completion.sh SOURCE_DIR BIN_DIR
set -uo pipefail
source_dir=$(cd "$1" && pwd)
bin_dir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Every name begins with zz, which no module installed on the machine does (their names are
# offered too).
hostile=('zz$(touch PWNED1)' 'zz`touch PWNED2`' 'zz;touch PWNED3' 'zz $(touch PWNED4) x' 'zz*')

# Runs completion function $2 of script $1 in $work/run with the words $3...; prints each entry of
# COMPREPLY on a line of its own, then each word a shell gets from the entry as it stands on a
# command line ("= WORD"), as when the user presses Enter.
complete_in() {
    local script=$1 function=$2
    shift 2
    (
        cd "$work/run" || exit 1
        export HOME=$work/home PATH=$bin_dir:$PATH SWORD_PATH=$work/sword
        # shellcheck disable=SC1090
        source "$source_dir/completions/$script"
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        "$function" 2>/dev/null
        local reply
        local -a taken
        for reply in "${COMPREPLY[@]}"; do
            printf '%s\n' "$reply"
            eval "taken=($reply)"
            printf '= %s\n' "${taken[@]}"
        done
    )
}

# Checks that nothing ran and that the words taken from the replies are exactly $2...
expect_taken() {
    local what=$1 output=$2
    shift 2
    local -a got want=("$@")
    mapfile -t got < <(grep '^= ' <<<"$output" | cut -c3-)
    local ran
    ran=$(cd "$work/run" && ls PWNED* 2>/dev/null)
    [[ -z $ran ]] || fail "$what ran a command from a file: $ran"
    rm -f "$work/run"/PWNED*
    [[ "${got[*]}" == "${want[*]}" && ${#got[@]} == "${#want[@]}" ]] ||
        fail "$what offered $(printf '[%s] ' "${got[@]}"), not $(printf '[%s] ' "${want[@]}")"
}

mkdir -p "$work/run" "$work/home" "$work/sword/mods.d"

# SWORD modules: one conf file per hostile name, beside a plain one.
i=0
for name in "${hostile[@]}" zzESV; do
    i=$((i + 1))
    printf '[%s]\nDataPath=./modules/texts/ztext/m%d/\nModDrv=zText\n' "$name" "$i" \
        >"$work/sword/mods.d/m$i.conf"
done
out=$(complete_in zdimport _zdimport zdimport --sword = zz)
expect_taken "zdimport --sword=zz<TAB>" "$out" "${hostile[@]}" zzESV
out=$(complete_in zdimport _zdimport zdimport --sword zz)
expect_taken "zdimport --sword zz<TAB>" "$out" "${hostile[@]}" zzESV
out=$(complete_in zdimport _zdimport zdimport '--sword=zz$(touch')
expect_taken "zdimport --sword=zz\$(touch<TAB>" "$out" 'zz$(touch PWNED1)'

# A master whose words hold shell syntax (zdfind reads any bytes but 0, 254, 255 as a word),
# in ascending byte order.
mkdir -p "$work/run/data"
printf 'DIR=%s/run/data/\r\n' "$work" >"$work/run/ZANDORE.DEF"
words=('a $(touch PWNED5)' 'a$(touch PWNED1)' 'a*' 'a;touch PWNED3' 'a`touch PWNED2`' abel)
{
    v=0
    for word in "${words[@]}"; do
        v=$((v + 1))
        printf '\xff%s\xfe\x01\x01' "$word"
        printf "\\x$(printf %02x "$v")"
    done
} >"$work/run/data/ZANDORE.KJV"
"$bin_dir/zdfind" -C "$work/run" --dump >/dev/null 2>&1 ||
    fail "the hostile master is not read by zdfind --dump: the test would prove nothing"
out=$(complete_in zdfind _zdfind zdfind a)
expect_taken "zdfind a<TAB>" "$out" "${words[@]}"
out=$(complete_in zdfind _zdfind zdfind 'A$')
expect_taken "zdfind A\$<TAB>" "$out" 'a$(touch PWNED1)'
out=$(complete_in zdfind _zdfind zdfind -C data/.. ab)
expect_taken "zdfind -C data/.. ab<TAB>" "$out" abel

if ((failures > 0)); then
    echo "hostile_completion: $failures failures"
    exit 1
fi
echo "hostile_completion: 6 completions over ${#hostile[@]} hostile module names and ${#words[@]} words: nothing ran, every word quoted"
