# Makes sure the Debian packages of packaging/debian-packages.txt are installed; sourced by
# scripts/demo.sh, scripts/test.sh and .ci/run.
#
#   source scripts/packages.sh
#   need_packages WHO USE...     # USE: build, test, demo, ci (the list's second column)
#
# As root the missing ones are installed (apt-get update, apt-get install -y); otherwise WHO
# stops, before anything is built, with the one apt-get line that would install them (exit 1).
# ZD_PACKAGES_CHECK=0 skips the check, for a machine that brings the tools another way.

zd_package_list=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/packaging/debian-packages.txt

# The packages of the list for any of the USEs, one a line.
packages_for() {
    local uses=" $* "
    awk -v uses="$uses" '!/^#/ && NF >= 2 {
        n = split($2, u, ",")
        for (i = 1; i <= n; i++) if (index(uses, " " u[i] " ")) { print $1; break }
    }' "$zd_package_list"
}

need_packages() {
    local who=$1 p
    shift
    [[ ${ZD_PACKAGES_CHECK:-1} == 0 ]] && return 0
    local wanted missing=()
    mapfile -t wanted < <(packages_for "$@")
    if ! command -v dpkg-query >/dev/null; then
        echo "$who: this is not a Debian system (no dpkg-query); install the equivalents of: ${wanted[*]}" \
             "(packaging/debian-packages.txt), then run again with ZD_PACKAGES_CHECK=0" >&2
        exit 1
    fi
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    ((${#missing[@]})) || return 0
    if [[ $(id -u) != 0 ]]; then
        echo "$who: missing Debian packages; install them as root with:" >&2
        echo "apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "$who: installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y "${missing[@]}"
}
