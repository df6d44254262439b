#!/usr/bin/env bash
# The Windows build: korva.exe cross-compiled with mingw-w64 and its whole test suite
# run under Wine, against the same expected bytes as on Linux; then korva.exe draws a
# copy of the example board, which must give the Linux build's graph files (the Linux
# build that .ci/run has made, or build/, brought up to date here).
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
jobs=${KORVA_CI_JOBS:-$(nproc)}

# Wine spells a byte above 127 in a Windows path through the locale's character set,
# so names beyond ASCII need a UTF-8 locale, whatever the machine has set.
export LANG=C.UTF-8 LC_ALL=C.UTF-8

source .ci/install-missing.sh
source .ci/reference-board.sh
builds_and_needs g++-mingw-w64-x86-64-posix wine wine64 googletest

# A fresh, headless Wine of this run's own, without the .NET and HTML add-ons, the
# debugger or desktop menus.
scratch=$(mktemp -d)
export WINEPREFIX="$scratch/wine" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winedbg.exe=d;winemenubuilder.exe=d"
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
# Wine starts with the address-space layout randomised off, here and in every test
# (the toolchain's emulator setting): a randomly placed mapping now and then takes the
# fixed address of Wine's shared user data, and that program dies without a word.
setarch -R true || { echo "setarch -R is refused here: Wine's runs would flake"; exit 1; }
# One server for all tests, the prefix made before the first of them: otherwise each
# test waits seconds on Wine's start and the test listing times out.
mkdir -p "$WINEPREFIX"
setarch -R wineserver -p
setarch -R wine cmd /c exit </dev/null >/dev/null 2>&1

# Configure with the mingw-w64 toolchain, build, and run every test under Wine: the
# steps of the windows workflow, with this stage's share of the cores.
cmake --preset windows
cmake --build --preset windows -j "$jobs"
ctest --preset windows -j "$jobs"

# The main job on a copy of the example board gives the Linux build's graph files.
draw_reference_board "$scratch/linux"
root=$(pwd)
draw_as_reference "$scratch/linux" "$scratch/windows" \
  "$root/build-windows/run-on-target" "$root/build-windows/korva.exe"

echo "Windows build and tests under Wine: $((SECONDS - started)) s"
