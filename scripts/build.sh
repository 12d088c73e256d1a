#!/usr/bin/env bash
# Configures (once) and builds everything under build/.
#   scripts/build.sh [--ubsan] [--if-changed] [--quiet]
# --ubsan: the clang build with undefined behaviour trapped, under
# build-ubsan/.
# --if-changed: nothing at all is done (not even the set-up check) when no
# file the build reads is newer than the stamp of the last good build.
# --quiet: the tools' output goes to a log that is shown only when a step
# fails. Each step that does work says so in one line on stderr.
# --check: builds nothing; exit 0 when the last good build is current, 1
# when a file it reads has changed since.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if_changed=0
quiet=0
check=0
build="$root/build"
toolchain="$root/cmake/toolchain-i686-mingw.cmake"
for arg in "$@"; do
    case "$arg" in
    --ubsan) build="$root/build-ubsan"; toolchain="$root/cmake/toolchain-i686-mingw-clang-ubsan.cmake" ;;
    --if-changed) if_changed=1 ;;
    --quiet) quiet=1 ;;
    --check) check=1 ;;
    *) echo "build.sh: unknown option $arg" >&2; exit 2 ;;
    esac
done

name="${build#"$root/"}"
stamp="$build/.last-good-build"
# What the build reads: the top CMakeLists.txt, cmake/ and scripts/, and
# every folder with a CMakeLists.txt of its own. A capture, an archive or a
# note saved elsewhere in the checkout is no reason to build. Folders count
# too: a deleted file changes its folder's time.
build_inputs() {
    echo "$root/CMakeLists.txt"
    echo "$root/cmake"
    echo "$root/scripts"
    local folder
    for folder in "$root"/*/; do
        [ -f "$folder/CMakeLists.txt" ] && echo "${folder%/}"
    done
}
changed() {
    [ -f "$stamp" ] || return 0
    local inputs
    mapfile -t inputs < <(build_inputs)
    [ -n "$(find "${inputs[@]}" -newer "$stamp" -print -quit)" ]
}
if [ "$check" = 1 ]; then
    changed && exit 1
    exit 0
fi
if ! changed; then
    [ "$if_changed" = 1 ] && [ -f "$build/bin/MERIDAN.EXE" ] && exit 0
    stale=0
else
    stale=1
fi

export VESKARO_TOOL_LOG=/dev/stderr
if [ "$quiet" = 1 ]; then
    VESKARO_TOOL_LOG="$(mktemp)"
    trap 'rm -f "$VESKARO_TOOL_LOG"' EXIT
fi
source "$root/scripts/steps.sh"

"$root/scripts/setup.sh"
mkdir -p "$build"
# Taken before the build: a file saved while it runs is newer than the stamp.
touch "$stamp.next"
if [ ! -f "$build/CMakeCache.txt" ]; then
    veskaro_step "configuring the build in $name/"
    veskaro_logged cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release
fi
if [ "$stale" = 1 ]; then
    if [ -f "$build/bin/MERIDAN.EXE" ]; then
        veskaro_step "building what changed"
    else
        veskaro_step "building VESKARO.DLL, MERIDAN.EXE and the tests (about 90 s)"
    fi
fi
veskaro_logged cmake --build "$build" -j "${VESKARO_JOBS:-$(nproc)}" -- --no-print-directory
mv -f "$stamp.next" "$stamp"
