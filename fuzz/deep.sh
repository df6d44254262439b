#!/usr/bin/env bash
# Long fuzzing: every target at once, each with libFuzzer's -fork workers, for a given
# time; then what the run found is merged back into the kept corpus fuzz/corpus/TARGET,
# smallest inputs first, leaving out whatever the seeds and regression inputs already
# reach. Findings land in BUILD/deep/findings/ and make the script fail.
#   fuzz/deep.sh SECONDS [SCALE]   each target gets SCALE (default 1) times the workers
#                                  fuzz/targets.txt gives it
#   fuzz/deep.sh 0                 no fuzzing: merges what an earlier run left in BUILD/deep
#   KORVA_FUZZ_BUILD=DIR  the libFuzzer build to use (default build-fuzz; built if missing)
#   KORVA_FUZZ_MERGE=0    leave fuzz/corpus as it is
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?"usage: fuzz/deep.sh SECONDS [SCALE]"}
scale=${2:-1}
build=${KORVA_FUZZ_BUILD:-build-fuzz}
merge=${KORVA_FUZZ_MERGE:-1}

# No stacks of where blocks were allocated and freed, as in .ci/fuzz.sh: they cost
# speed and check nothing; replay a finding without the option for its full report.
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1:malloc_context_size=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

source fuzz/targets.sh
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset fuzz -B "$build"
fi
cmake --build "$build" -j 4 --target "${names[@]}"

deep=$build/deep
mkdir -p "$deep/findings"
# The inputs a target starts from, the directory it adds to first.
inputs_of() {
  echo "$deep/corpus/$1" "fuzz/corpus/$1" "fuzz/seeds/$1"
  [ -d "fuzz/regressions/$1" ] && echo "fuzz/regressions/$1"
  return 0
}
dictionary_of() {
  [ -f "fuzz/$1.dict" ] && echo "-dict=fuzz/$1.dict"
  return 0
}

pids=()
for entry in "${targets[@]}"; do
  [ "$seconds" -gt 0 ] || break
  read -r name longest workers <<<"$entry"
  mkdir -p "$deep/corpus/$name" "fuzz/corpus/$name"
  # shellcheck disable=SC2046
  "$build/fuzz/fuzz_$name" -fork=$((workers * scale)) -ignore_crashes=1 -ignore_timeouts=1 \
    -ignore_ooms=1 -max_total_time="$seconds" -max_len="$longest" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 $(dictionary_of "$name") \
    -artifact_prefix="$deep/findings/$name-" $(inputs_of "$name") \
    >"$deep/$name.log" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || true
done

findings=0
for entry in "${targets[@]}"; do
  read -r name _ <<<"$entry"
  # The fork supervisor's last status line: "#RUNS: cov: C ft: F corp: N ... crash: ..."
  status=$(grep -sE '^#[0-9]+: cov:' "$deep/$name.log" | tail -n 1 || true)
  found=$(find "$deep/findings" -name "$name-*" -type f | wc -l)
  findings=$((findings + found))
  printf '%-14s %s  findings: %s\n' "$name" "${status:-no status line}" "$found"
done

if [ "$merge" = 1 ]; then
  for entry in "${targets[@]}"; do
    read -r name longest _ <<<"$entry"
    kept=fuzz/corpus/$name
    merged=$(mktemp -d)
    # The seeds and regression inputs go in first, under names of their own, so that
    # only inputs reaching further are kept.
    for file in "fuzz/seeds/$name"/* "fuzz/regressions/$name"/*; do
      [ -f "$file" ] && cp "$file" "$merged/given-$(basename "$file")"
    done
    # Every edge reached is kept, whatever the length of the input that reached it;
    # the finer features (how often each edge ran) only from inputs cut at 1 KiB, which
    # keeps the corpus small.
    "$build/fuzz/fuzz_$name" -merge=1 -use_counters=0 -max_len="$longest" -timeout=10 \
      -rss_limit_mb=2048 "$merged" "$kept" "$deep/corpus/$name" >"$deep/$name.merge.log" 2>&1
    "$build/fuzz/fuzz_$name" -merge=1 -max_len=$((longest < 1024 ? longest : 1024)) \
      -timeout=10 -rss_limit_mb=2048 "$merged" "$kept" "$deep/corpus/$name" \
      >>"$deep/$name.merge.log" 2>&1
    rm -f "$merged"/given-*
    rm -rf "$kept"
    mkdir -p "$kept"
    cp "$merged"/* "$kept"/ 2>/dev/null || true
    rm -rf "$merged"
    printf '%-14s kept corpus: %s inputs, %s bytes\n' "$name" "$(find "$kept" -type f | wc -l)" \
      "$(cat "$kept"/* 2>/dev/null | wc -c)"
  done
fi

if [ "$findings" -gt 0 ]; then
  echo "Findings: $findings (inputs in $deep/findings; each becomes a file in" \
    "fuzz/regressions/TARGET once fixed)"
  exit 1
fi
