#!/usr/bin/env bash
# The whole test suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer
# (the sanitize presets): any finding, in a test or in a korva that a test runs, stops
# that program and fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${KORVA_CI_JOBS:-$(nproc)}

source .ci/install-missing.sh
builds_and_needs

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"
