# Sourced by the fuzzing scripts from the repository's root: reads fuzz/targets.txt
# into `targets` (its entries: name, longest input, workers) and `names` (the build
# targets, fuzz_NAME).
mapfile -t targets < <(grep -E '^[a-z]' fuzz/targets.txt)
names=()
for entry in "${targets[@]}"; do
  read -r name _ <<<"$entry"
  names+=("fuzz_$name")
done
