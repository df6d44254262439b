#!/usr/bin/env bash
# Every C++ source and header the checkout tracks, as .clang-format lays it out: each
# line clang-format would change is shown, and any fails the stage. To lay a file out:
# clang-format -i FILE.
set -euo pipefail
cd "$(dirname "$0")/.."

source .ci/install-missing.sh
stage_needs clang-format git

mapfile -t files < <(git ls-files '*.cpp' '*.h')
[ ${#files[@]} -gt 0 ] || { echo "format: git lists no C++ file"; exit 1; }
clang-format --version
clang-format --dry-run --Werror "${files[@]}"
echo "format: all ${#files[@]} C++ files as .clang-format lays them out"
