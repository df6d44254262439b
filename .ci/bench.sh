#!/usr/bin/env bash
# Builds the benchmarks (the call-log generator and the scan's micro-benchmark) with
# the bench presets, so that they keep compiling; running them is left to
# bench/run-benchmark.sh and bench/small-run-benchmark.sh, since timings mean nothing
# on a shared CI machine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${KORVA_CI_JOBS:-$(nproc)}

source .ci/install-missing.sh
builds_and_needs libbenchmark-dev

cmake --preset bench
cmake --build --preset bench -j "$jobs" --target make_call_log korva_scan_benchmark
bash -n bench/run-benchmark.sh
bash -n bench/small-run-benchmark.sh
