#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, when
# missing; further Debian packages may be named as arguments.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/steps.sh"

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

need=()
for extra in "$@"; do dpkg -s "$extra" >/dev/null 2>&1 || need+=("$extra"); done
command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 || need+=(g++-mingw-w64-i686 binutils-mingw-w64-i686)
command -v cmake >/dev/null 2>&1 || need+=(cmake)
# The test host of the platform's usual object model: clang (Microsoft's C++
# ABI) and its linker.
command -v clang-14 >/dev/null 2>&1 || command -v clang >/dev/null 2>&1 || need+=(clang)
command -v lld-link-14 >/dev/null 2>&1 || command -v lld-link >/dev/null 2>&1 || need+=(lld)
# host_imports reads MERIDAN.EXE's import list with llvm-readobj.
command -v llvm-readobj-14 >/dev/null 2>&1 || command -v llvm-readobj >/dev/null 2>&1 || need+=(llvm)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
# check's rule files are TOML, read with the header-only toml++.
[ -f /usr/include/toml++/toml.h ] || need+=(libtomlplusplus-dev)
# The fuzz targets, built natively as 32-bit code: clang's i386 libFuzzer
# and sanitizer runtimes, and the 32-bit C and C++ libraries.
dpkg -s libclang-rt-14-dev >/dev/null 2>&1 || need+=(libclang-rt-14-dev)
dpkg -s g++-multilib >/dev/null 2>&1 || need+=(g++-multilib)
command -v wine >/dev/null 2>&1 || need+=(wine)
dpkg -s wine32:i386 >/dev/null 2>&1 || need+=(wine32:i386)
# The host's HTML pages are checked in headless Chromium, driven by a
# Python script; a Japanese font makes the screenshots readable.
command -v chromium >/dev/null 2>&1 || need+=(chromium)
command -v python3 >/dev/null 2>&1 || need+=(python3)
# The workflow test applies a diff record to a file with GNU patch.
command -v patch >/dev/null 2>&1 || need+=(patch)
[ -d /usr/share/fonts/opentype/ipafont-gothic ] || need+=(fonts-ipafont-gothic)
# Wine maps Japanese file names through the host's ja_JP.UTF-8 locale.
have_locale() { locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; }
have_locale || command -v locale-gen >/dev/null 2>&1 || need+=(locales)

make_locale() {
    have_locale && return 0
    veskaro_step "generating the ja_JP.UTF-8 locale"
    $SUDO sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    veskaro_logged $SUDO locale-gen
}

if [ ${#need[@]} -eq 0 ]; then make_locale; exit 0; fi

veskaro_step "installing ${need[*]} (a few minutes)"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
veskaro_logged $SUDO apt-get update -q
veskaro_logged $SUDO apt-get install -y -q --no-install-recommends "${need[@]}"
make_locale
