#!/usr/bin/env bash
# Builds and runs every test: the release build, then the same suite under ASan + UBSan. The
# Debian packages it needs (packaging/debian-packages.txt: build, test, with the real data the
# tests read) are installed first when missing and we run as root; otherwise it stops before
# building with the apt-get line that installs them. JOBS=N builds and tests with N jobs (default:
# nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
need_packages scripts/test.sh build test
jobs=${JOBS:-$(nproc)}
for preset in release asan; do
    # ZD_WERROR=ON (CI) makes every warning an error; a plain run leaves warnings as warnings.
    cmake --preset "$preset" -DZD_WERROR="${ZD_WERROR:-OFF}" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done
