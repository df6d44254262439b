#!/usr/bin/env bash
# Builds the benchmarks (the call-log generator and the scan's micro-benchmark) so
# that they keep compiling; running them is left to bench/run-benchmark.sh, since
# timings mean nothing on a shared CI machine.
set -euo pipefail
cd "$(dirname "$0")/.."

source .ci/install-missing.sh
install_missing libbenchmark-dev
cmake --preset default >/dev/null
cmake --build build -j "$(nproc)" --target make_call_log korva_scan_benchmark
bash -n bench/run-benchmark.sh
