#!/usr/bin/env bash
# The layers of src/, checked from the code's own includes: each folder includes only
# folders below it (text, then settings and calllog, then graph, then platform, then
# driver), the host layer includes nothing but text/ (what the program asks of the
# machine needs none of the program's rules), no files include one another in a loop,
# and only src/platform includes a host header.
set -euo pipefail
cd "$(dirname "$0")/.."

source .ci/install-missing.sh
stage_needs git coreutils

layer() {
  case $1 in
    text) echo 1 ;;
    settings | calllog) echo 2 ;;
    graph) echo 3 ;;
    platform) echo 4 ;;
    driver) echo 5 ;;
    *) echo 0 ;;
  esac
}

failed=0
edges=$(mktemp)
trap 'rm -f "$edges" "$edges.loops"' EXIT
mapfile -t files < <(git ls-files 'src/*.h' 'src/*.cpp')
[ ${#files[@]} -gt 0 ] || { echo "layers: no source files found"; exit 1; }
for file in "${files[@]}"; do
  folder=${file#src/}
  folder=${folder%%/*}
  [ "$(layer "$folder")" -gt 0 ] || { echo "layers: $file is in no known folder"; failed=1; }
  # A file and the header of its own name are one unit.
  unit=${file%.*}
  while IFS= read -r included; do
    target_folder=${included%%/*}
    if [ "$target_folder" != "$folder" ] && [ "$(layer "$target_folder")" -ge "$(layer "$folder")" ]; then
      echo "layers: $file includes $included, which is not below $folder/"
      failed=1
    fi
    if [ "$folder" = platform ] && [ "$target_folder" != platform ] && [ "$target_folder" != text ]; then
      echo "layers: $file includes $included: the host layer takes only text/"
      failed=1
    fi
    target_unit=src/${included%.*}
    [ "$target_unit" = "$unit" ] || echo "$unit $target_unit" >>"$edges"
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
  if [ "$folder" != platform ] &&
    grep -Eq '^#include <(windows|io|fcntl|unistd|dirent|spawn|signal|poll|langinfo|aclapi|sys/[a-z]+)\.h>' "$file"; then
    echo "layers: $file includes a host header outside src/platform"
    failed=1
  fi
done
if ! tsort "$edges" >/dev/null 2>"$edges.loops"; then
  echo "layers: files that include one another in a loop:"
  head -n 12 "$edges.loops"
  failed=1
fi
[ "$failed" -eq 0 ] && echo "layers: every include in src/ points down, the host layer takes only text/, and none runs in a loop"
exit "$failed"
