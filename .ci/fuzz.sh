#!/usr/bin/env bash
# Bounded coverage-guided fuzzing: builds the fuzz targets with clang's libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs each for a fixed time from
# its seeds and regression inputs. Any crash, broken check, sanitizer report, hang or
# runaway memory fails the run and leaves the input in build-fuzz/findings/.
#   .ci/fuzz.sh [SECONDS_PER_TARGET]     (default 60; KORVA_FUZZ_SECONDS works too)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${KORVA_FUZZ_SECONDS:-60}}

source .ci/install-missing.sh
install_missing clang libclang-rt-14-dev

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVA_FUZZ=ON -DKORVA_SANITIZE=ON -DKORVA_BUILD_TESTS=OFF
cmake --build build-fuzz -j "$(nproc)" --target \
  fuzz_line_reader fuzz_control_file fuzz_numeric_value fuzz_call_log_scan fuzz_graph_writers

# Target and the longest input worth trying: the line rules show in a few kilobytes;
# a log needs room for lines across many blocks and reads, yet each byte of it is
# costly to the instrumented scan; a number and the graph settings are short.
targets=(line_reader:4096 control_file:4096 numeric_value:64 call_log_scan:4096 graph_writers:512)
mkdir -p build-fuzz/findings
failed=()
summary=()
for entry in "${targets[@]}"; do
  name=${entry%%:*}
  longest=${entry##*:}
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  inputs=("$corpus" "fuzz/seeds/$name")
  [ -d "fuzz/regressions/$name" ] && inputs+=("fuzz/regressions/$name")
  log=build-fuzz/findings/$name.log
  echo "Fuzzing $name for ${seconds}s"
  status=0
  "build-fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len="$longest" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$name-" \
    "${inputs[@]}" >"$log" 2>&1 || status=$?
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
