#!/usr/bin/env bash
# The README's two commands on a fresh Debian machine, for real: a minimal Debian made with
# debootstrap (from the mirror apt already uses), a clean clone of this tree in it, then
#   1. as a user without root: scripts/demo.sh and scripts/test.sh must stop before building,
#      exit 1, with the one "apt-get install -y ..." line;
#   2. as root: scripts/demo.sh and scripts/test.sh must install what they lack and pass.
# Too slow for the test suite (the test script builds and runs everything twice); run it by hand,
# as root:
#
#   sudo bash scripts/fresh_machine.sh CACHE [REPO]
#
# CACHE (a folder, made when missing) keeps the debootstrapped system and the downloaded packages,
# so a second run neither bootstraps nor downloads again; each run works on a fresh copy of the
# system (CACHE/run), so no run sees what the one before installed. REPO (default: the tree this
# script is in) is cloned as committed: what is not committed is not tested. SUITE and MIRROR
# override the Debian release and mirror (default: this machine's, as apt-cache policy shows
# them); JOBS=N builds with N jobs inside (default: nproc). Exit 0 when all four runs behave.
set -euo pipefail

if (($# < 1 || $# > 2)); then
    echo "usage: $0 CACHE [REPO]" >&2
    exit 2
fi
if [[ $(id -u) != 0 ]]; then
    echo "$0: must run as root (debootstrap and chroot need it)" >&2
    exit 2
fi
for tool in debootstrap git chroot mount; do
    command -v "$tool" >/dev/null || {
        echo "$0: $tool is missing (apt-get install -y $tool)" >&2
        exit 2
    }
done

mkdir -p "$1"
cache=$(cd "$1" && pwd)
repo=$(cd "${2:-$(dirname "$0")/..}" && git rev-parse --show-toplevel)
suite=${SUITE:-$(. /etc/os-release && echo "${VERSION_CODENAME:-}")}
if [[ -z ${MIRROR:-} ]]; then
    # The first Debian archive apt takes SUITE/main from, e.g. http://deb.debian.org/debian.
    MIRROR=$(apt-cache policy | awk -v s="$suite/main" '$3 == s && $2 ~ /^https?:/ { print $2; exit }')
fi
if [[ -z $suite || -z $MIRROR ]]; then
    echo "$0: no Debian release or mirror found; set SUITE=... MIRROR=..." >&2
    exit 2
fi
base=$cache/base run=$cache/run logs=$cache/logs
mkdir -p "$cache/debs" "$logs"

step_start=0
step() {
    step_start=$(date +%s)
    echo "== $*"
}
took() { echo "   ($(($(date +%s) - step_start)) s)"; }

# The minimal system, once: Essential and required packages and apt, nothing of the build.
if [[ ! -e $cache/base.done ]]; then
    step "debootstrap --variant=minbase $suite $MIRROR (log: $logs/debootstrap.log)"
    rm -rf "$base"
    debootstrap --variant=minbase --cache-dir="$cache/debs" "$suite" "$base" "$MIRROR" \
        >"$logs/debootstrap.log" 2>&1 || {
        tail -n 20 "$logs/debootstrap.log" >&2
        echo "$0: debootstrap failed (log above)" >&2
        exit 1
    }
    echo "$suite $MIRROR" >"$cache/base.done"
    took
fi

mounted=()
cleanup() {
    local m
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        m=${mounted[i]}
        umount -R "$m" 2>/dev/null || umount -R -l "$m" 2>/dev/null || true
    done
}
trap cleanup EXIT
bind() {
    mkdir -p "$2"
    mount --rbind "$1" "$2"
    mount --make-rslave "$2"
    mounted+=("$2")
}

step "a fresh copy of the system in $run, clean clones of $repo"
# A run cut short may have left its mounts; never remove through them (/dev, the cache).
for m in $(findmnt -rn -o TARGET | grep -F "$run/" | sort -r); do umount -R -l "$m"; done
if findmnt -rn -o TARGET | grep -qF "$run/"; then
    echo "$0: something is still mounted under $run; unmount it first" >&2
    exit 1
fi
rm -rf --one-file-system "$run"
cp -a "$base" "$run"
cp /etc/resolv.conf "$run/etc/resolv.conf"
mkdir -p "$run/proc"
mount -t proc proc "$run/proc"
mounted+=("$run/proc")
bind /sys "$run/sys"
bind /dev "$run/dev"
# apt keeps what it downloads in the cache, for the next run.
bind "$cache/debs" "$run/var/cache/apt/archives"
chroot "$run" useradd --create-home --shell /bin/bash fresh
git clone --quiet --no-hardlinks "$repo" "$run/root/zandore"
git clone --quiet --no-hardlinks "$repo" "$run/home/fresh/zandore"
chroot "$run" chown -R fresh:fresh /home/fresh/zandore
commit=$(git -C "$run/root/zandore" log -1 --format='%h %s' | cut -c1-72)
echo "   commit $commit"
took

# Runs "bash scripts/SCRIPT.sh" in the clone of WHO (root or fresh) with a plain login's
# environment; its output goes to logs/WHO-SCRIPT.log; sets $status.
run_script() {
    local who=$1 script=$2 home=/root spec=()
    [[ $who == fresh ]] && home=/home/fresh spec=(--userspec=fresh:fresh)
    status=0
    chroot "${spec[@]}" "$run" /usr/bin/env -i HOME="$home" USER="$who" LOGNAME="$who" \
        LANG=C.UTF-8 TERM=dumb PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        JOBS="${JOBS:-$(nproc)}" \
        /bin/bash -c "cd $home/zandore && bash scripts/$script.sh </dev/null" \
        >"$logs/$who-$script.log" 2>&1 || status=$?
}

failures=0
fail() {
    echo "   FAILED: $*" >&2
    failures=$((failures + 1))
}

for script in demo test; do
    step "as user fresh: bash scripts/$script.sh (must stop: exit 1 and the apt-get line)"
    run_script fresh "$script"
    line=$(grep -m1 '^apt-get install -y ' "$logs/fresh-$script.log" || true)
    [[ $status == 1 ]] || fail "exit $status, not 1"
    grep -q "^scripts/$script.sh: missing Debian packages; install them as root with:$" \
        "$logs/fresh-$script.log" || fail "no 'missing Debian packages' line"
    [[ -n $line ]] || fail "no apt-get line"
    [[ ! -e $run/home/fresh/zandore/build ]] || fail "it built something before stopping"
    echo "   exit $status; $line" | cut -c1-160
    took
done

for script in demo test; do
    step "as root: bash scripts/$script.sh (must install what it lacks and pass; log: $logs/root-$script.log)"
    run_script root "$script"
    [[ $status == 0 ]] || {
        tail -n 30 "$logs/root-$script.log" >&2
        fail "exit $status"
    }
    grep -E '^(scripts/[a-z]+\.sh: installing|== zdbuild: exit|== the programs are|100% tests passed|[0-9]+% tests passed)' \
        "$logs/root-$script.log" | cut -c1-160 | sed 's/^/   /'
    took
done

# The apt lines the user was shown name nothing that root's runs did not then install.
for script in demo test; do
    line=$(grep -m1 '^apt-get install -y ' "$logs/fresh-$script.log" || true)
    for p in ${line#apt-get install -y }; do
        chroot "$run" dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed" ||
            fail "$p (on the apt line of $script.sh) is not installed after root's runs"
    done
done

if ((failures)); then
    echo "== $failures check(s) failed; logs in $logs" >&2
    exit 1
fi
echo "== all four runs behaved; logs in $logs"
