#!/usr/bin/env bash
# The Linux hosts other than x86-64: korva cross-compiled with Debian's cross compilers
# for 64-bit ARM (aarch64), 32-bit ARM (armhf: 32-bit size_t, no NEON) and a big-endian
# machine (s390x), and the whole suite, fuzz replays included, run under qemu-user
# through each toolchain's emulator setting. Every target must then draw a copy of the
# example board as the Linux build does (the Linux build that .ci/run has made, or
# build/, brought up to date here).
#   .ci/cross.sh [PRESET...]          (default: aarch64 armhf s390x)
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(aarch64 armhf s390x)
# The targets build and test side by side, sharing the stage's cores.
jobs=${KORVA_CI_JOBS:-$(nproc)}
jobs_per_target=$((jobs / ${#presets[@]}))
[ "$jobs_per_target" -ge 1 ] || jobs_per_target=1

source .ci/install-missing.sh
source .ci/reference-board.sh
builds_and_needs qemu-user googletest \
  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-s390x-linux-gnu

root=$(pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
draw_reference_board "$scratch/linux"

# Configure, build and test one target, then run the main job on a copy of the example
# board and compare its graph files with the Linux build's.
one_target() {
  local preset=$1 build="build-$1"
  local target_started=$SECONDS
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs_per_target" >/dev/null
  ctest --preset "$preset" -j "$jobs_per_target" --timeout 600
  draw_as_reference "$scratch/linux" "$scratch/$preset" \
    "$root/$build/run-on-target" "$root/$build/korva"
  echo "$preset: built, every test passed, the example board's graph files as on Linux:" \
    "$((SECONDS - target_started)) s"
}

for preset in "${presets[@]}"; do
  one_target "$preset" >"$scratch/$preset.log" 2>&1 &
  echo $! >"$scratch/$preset.pid"
done
failed=()
for preset in "${presets[@]}"; do
  if wait "$(cat "$scratch/$preset.pid")"; then
    tail -n 1 "$scratch/$preset.log"
  else
    failed+=("$preset")
    echo "--- $preset failed:"
    cat "$scratch/$preset.log"
  fi
done
echo "Cross builds and tests under qemu-user: $((SECONDS - started)) s"
[ ${#failed[@]} -eq 0 ] || { echo "Failed: ${failed[*]}"; exit 1; }
