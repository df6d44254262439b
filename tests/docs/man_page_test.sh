#!/usr/bin/env bash
# A manual page renders without a single warning, through man and through groff with
# every warning on, and with no letter of a lost font change left in its text (a
# "\fIreason\fP" whose "\f" went missing shows as "IreasonP"). korva's own page also
# shows all of its sections and the whole control-file table, gives a line-end fix
# that may be run twice, and a sample call-log line whose hour stands where korva
# reads it; given korva, its example log for today draws one call at 2 P.M.
#   man_page_test.sh PAGE [KORVA_BINARY]
# PAGE is the source or the installed page compressed with gzip.
set -euo pipefail
page=$1
korva=${2:-}
here=$(cd "$(dirname "$0")" && pwd)

source "$here/../support/skip.sh"
command -v man >/dev/null || skip "man is not installed"
command -v groff >/dev/null || skip "groff is not installed"

fail() {
  echo "FAIL: $*"
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $page in
  *.gz) gzip -dc "$page" >"$work/page.1" ;;
  *) cp "$page" "$work/page.1" ;;
esac
MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings=w -l "$page" >"$work/page.txt" 2>"$work/man.err"
# groff's plain text (no bold or underline by overstriking), as UTF-8 and as ASCII.
for device in utf8 ascii; do
  groff -ww -t -man -T"$device" -P-cbou "$work/page.1" >"$work/page.$device" 2>>"$work/groff.err"
done
if [ -s "$work/man.err" ] || [ -s "$work/groff.err" ]; then
  echo "FAIL: the page renders with warnings:"
  cat "$work/man.err" "$work/groff.err"
  exit 1
fi

# A font change typed through something that took "\f" for a form feed leaves that
# byte in the source; one whose backslash was lost leaves "fI" and "fP" in the text.
if LC_ALL=C grep -n '[[:cntrl:]]' "$work/page.1" >"$work/control.txt"; then
  fail "the source holds control bytes (a \\f turned into a form feed?):"$'\n'"$(cat -A "$work/control.txt")"
fi
# What is left of a font change in the rendered text: the font letters around a word
# ("IreasonP", "IVERSIONP", "BnameR"), the letters with an f ("fIreasonfP"), or an
# escape shown as it was typed.
stray='\b[IB][a-z][a-z0-9_-]*[PR]\b|\bI[A-Z][A-Z0-9_]*P\b|(^|[^A-Za-z])f[IBRP][A-Za-z]|[A-Za-z]f[IBRP]($|[^A-Za-z])|\\[f(*]'
for rendering in page.txt page.utf8 page.ascii; do
  if grep -n -P "$stray" "$work/$rendering" >"$work/stray.txt"; then
    fail "stray font letters in the rendered page ($rendering):"$'\n'"$(cat "$work/stray.txt")"
  fi
done

if ! grep -q '^\.TH KORVA 1 ' "$work/page.1"; then
  echo "PASS: $(wc -l <"$work/page.txt") lines, no warnings, no stray font letters"
  exit 0
fi

for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT 'EXIT STATUS' TROUBLESHOOTING \
  EXAMPLES 'SEE ALSO'; do
  grep -qx "$section" "$work/page.txt" || fail "no section $section"
done
for line in $(seq 13); do
  grep -Eq "^ +$line   [A-Z]" "$work/page.txt" || fail "no row $line in the table"
done

# The fix for LF-only line ends, found in the page's text with its lines joined:
# run on such a file it gives CR LF; run again, it changes nothing.
fix=$(tr -s ' \n' '  ' <"$work/page.txt" | grep -o "sed -i '[^']*' KORVA\\.CTL" | sed "s/^sed -i '\\(.*\\)' .*/\\1/")
[ -n "$fix" ] && [ "$(wc -l <<<"$fix")" -eq 1 ] || fail "no single sed line for LF-only line ends"
printf 'GRAPH.TXT\ngraphs\n' >"$work/KORVA.CTL"
sed -i "$fix" "$work/KORVA.CTL"
test "$(od -An -c "$work/KORVA.CTL" | tr -s ' \n' ' ')" = " G R A P H . T X T \r \n g r a p h s \r \n " ||
  fail "sed -i '$fix' does not give CR LF line ends"
cp "$work/KORVA.CTL" "$work/once.CTL"
sed -i "$fix" "$work/KORVA.CTL"
cmp -s "$work/KORVA.CTL" "$work/once.CTL" || fail "sed -i '$fix' run twice changes the file again"

# The sample line of the call log: the hour of its time, in columns 7 and 8.
sample=$(sed -n 's/^ *\([ 1][0-9]-[0-3][0-9] .*ANSWER.*\)$/\1/p' "$work/page.txt")
[ -n "$sample" ] || fail "no sample line of an answered call"
test "${sample:6:2}" = "14" && test "${sample:8:1}" = ":" ||
  fail "the sample line \"$sample\" has not its hour 14 in columns 7 and 8"

# The example's call log for today, made in a copy of the example board as the page
# says, drawn by korva: the one bar character is in the row of 2 P.M. (line 6).
if [ -n "$korva" ]; then
  make_log=$(sed -n '/^ *printf .*ANSWER/{N;s/\\\n */ /;s/^ *//;p;}' "$work/page.txt")
  [ -n "$make_log" ] || fail "no example that makes a call log for today"
  mkdir -p "$work/korva-try/graphs" "$work/korva-try/logs"
  cp "$here/../../example/KORVA.CTL" "$work/korva-try/"
  HOME=$work sh -c "$make_log" || fail "the example's log line failed: $make_log"
  (cd "$work/korva-try" && "$korva" >/dev/null) || fail "korva failed on the example's log"
  bars=$(LC_ALL=C grep -n -o $'\xDB' "$work/korva-try/graphs/GRAPH.TXT" | cut -d: -f1 | paste -sd ' ')
  test "$bars" = 6 || fail "the example's log draws bars on lines \"$bars\", not one on line 6"
fi
echo "PASS: $(wc -l <"$work/page.txt") lines, every section, no warnings, no stray font letters;" \
  "the line-end fix and the sample line hold"
