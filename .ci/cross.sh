#!/usr/bin/env bash
# The Linux hosts other than x86-64: korva cross-compiled with Debian's cross compilers
# for 64-bit ARM (aarch64), 32-bit ARM (armhf: 32-bit size_t, no NEON) and a big-endian
# machine (s390x), and the whole suite, fuzz replays included, run under qemu-user
# through each toolchain's emulator setting. Runs after the Linux part of .ci/run,
# whose example board it reuses: every target must draw the same graph files.
#   .ci/cross.sh [PRESET...]          (default: aarch64 armhf s390x)
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(aarch64 armhf s390x)
# Jobs per target; the targets build and test side by side.
jobs=${KORVA_CROSS_JOBS:-2}

source .ci/install-missing.sh
install_missing qemu-user googletest \
  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-s390x-linux-gnu

root=$(pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Configure, build and test one target, then run the main job on a copy of the example
# board and compare its graph files with the Linux build's.
one_target() {
  local preset=$1 build="build-$1" board="$scratch/$1"
  local target_started=$SECONDS
  cmake --preset "$preset" >/dev/null
  cmake --build "$build" -j "$jobs" >/dev/null
  ctest --test-dir "$build" -j "$jobs" --output-on-failure --no-tests=error
  mkdir -p "$board/graphs"
  cp example/KORVA.CTL "$board/"
  cp -r example/logs "$board/"
  (cd "$board" && "$root/$build/run-on-target" "$root/$build/korva" </dev/null >/dev/null)
  cmp "$board/graphs/GRAPH.TXT" example/graphs/GRAPH.TXT
  cmp "$board/graphs/GRAPH.CBS" example/graphs/GRAPH.CBS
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
