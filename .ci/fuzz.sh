#!/usr/bin/env bash
# Bounded coverage-guided fuzzing: builds the fuzz targets with clang's libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs each for a fixed time from
# the corpus kept in fuzz/corpus (where the last long run got to), its seeds and its
# regression inputs. Any crash, broken check, sanitizer report, hang or runaway memory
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

mkdir -p build-fuzz/findings
failed=()
summary=()
for entry in "${targets[@]}"; do
  read -r name longest _ <<<"$entry"
  # New inputs go to the first directory, so the kept corpus stays as it is.
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  inputs=("$corpus")
  for kept in "fuzz/corpus/$name" "fuzz/seeds/$name" "fuzz/regressions/$name"; do
    [ -d "$kept" ] && inputs+=("$kept")
  done
  options=()
  [ -f "fuzz/$name.dict" ] && options+=("-dict=fuzz/$name.dict")
  log=build-fuzz/findings/$name.log
  echo "Fuzzing $name for ${seconds}s"
  status=0
  "build-fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len="$longest" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$name-" \
    "${options[@]}" "${inputs[@]}" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  summary+=("$(printf '%-14s %12s executions  exit %s' "$name" "${runs:-?}" "$status")")
  if [ "$status" -ne 0 ]; then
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
