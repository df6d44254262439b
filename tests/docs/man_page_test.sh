#!/usr/bin/env bash
# The manual page renders without a single warning, through man and through groff with
# every warning on, and shows all of its sections and the whole control-file table.
#   man_page_test.sh PAGE     (the source, or the installed page compressed with gzip)
set -euo pipefail
page=$1

source "$(dirname "$0")/../support/skip.sh"
command -v man >/dev/null || skip "man is not installed"
command -v groff >/dev/null || skip "groff is not installed"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings=w -l "$page" >"$work/page.txt" 2>"$work/man.err"
case $page in
  *.gz) gzip -dc "$page" >"$work/page.1" ;;
  *) cp "$page" "$work/page.1" ;;
esac
groff -ww -t -man -Tutf8 -z "$work/page.1" 2>"$work/groff.err"
if [ -s "$work/man.err" ] || [ -s "$work/groff.err" ]; then
  echo "FAIL: the page renders with warnings:"
  cat "$work/man.err" "$work/groff.err"
  exit 1
fi

for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT 'EXIT STATUS' TROUBLESHOOTING \
  EXAMPLES 'SEE ALSO'; do
  grep -qx "$section" "$work/page.txt" || { echo "FAIL: no section $section"; exit 1; }
done
for line in $(seq 13); do
  grep -Eq "^ +$line   [A-Z]" "$work/page.txt" || { echo "FAIL: no row $line in the table"; exit 1; }
done
echo "PASS: $(wc -l <"$work/page.txt") lines, every section, no warnings"
