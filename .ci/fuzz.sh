#!/usr/bin/env bash
# Bounded coverage-guided fuzzing: builds the fuzz targets with clang's libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs each for a fixed time (as
# many side by side as the stage has jobs) from the corpus kept in fuzz/corpus (where
# the last long run got to), its seeds and its regression inputs. Any crash, broken check, sanitizer report, hang or runaway memory
# fails the run and leaves the input in build-fuzz/findings/. The targets and their
# longest inputs are listed in fuzz/targets.txt.
#   .ci/fuzz.sh [SECONDS_PER_TARGET]     (default 60; KORVA_FUZZ_SECONDS works too)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${KORVA_FUZZ_SECONDS:-60}}
jobs=${KORVA_CI_JOBS:-$(nproc)}

source .ci/install-missing.sh
builds_and_needs clang libclang-rt-14-dev

# Fuzzing needs no stack of where each block was allocated and freed: gathering and
# storing them for every allocation costs the scan about a tenth of its speed and checks
# nothing. Replaying a finding's input without malloc_context_size=0 gives the report
# with those stacks.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:malloc_context_size=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

cmake --preset fuzz
source fuzz/targets.sh
cmake --build --preset fuzz -j "$jobs" --target "${names[@]}"

# One target for the given time, its output in its log and its exit status beside it.
fuzz_target() {  # NAME LONGEST
  local name=$1 longest=$2 kept status=0
  local corpus=build-fuzz/corpus/$name
  # New inputs go to the first directory, so the kept corpus stays as it is.
  local inputs=("$corpus") options=()
  mkdir -p "$corpus"
  for kept in "fuzz/corpus/$name" "fuzz/seeds/$name" "fuzz/regressions/$name"; do
    if [ -d "$kept" ]; then inputs+=("$kept"); fi
  done
  if [ -f "fuzz/$name.dict" ]; then options+=("-dict=fuzz/$name.dict"); fi
  "build-fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len="$longest" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$name-" \
    "${options[@]}" "${inputs[@]}" >"build-fuzz/findings/$name.log" 2>&1 || status=$?
  echo "$status" >"build-fuzz/findings/$name.status"
}

# Each target is one process: as many run side by side as the stage has jobs.
mkdir -p build-fuzz/findings
rm -f build-fuzz/findings/*.status
for entry in "${targets[@]}"; do
  read -r name longest _ <<<"$entry"
  while [ "$(jobs -pr | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  echo "Fuzzing $name for ${seconds}s"
  fuzz_target "$name" "$longest" &
done
wait

failed=()
summary=()
for entry in "${targets[@]}"; do
  read -r name _ <<<"$entry"
  log=build-fuzz/findings/$name.log
  status=$(cat "build-fuzz/findings/$name.status" 2>/dev/null || echo "?")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  summary+=("$(printf '%-14s %12s executions  exit %s' "$name" "${runs:-?}" "$status")")
  if [ "$status" != 0 ]; then
    failed+=("$name")
    tail -n 40 "$log"
  fi
done
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "Findings in: ${failed[*]} (inputs in build-fuzz/findings; each becomes a file in" \
    "fuzz/regressions/TARGET once fixed)"
  exit 1
fi
