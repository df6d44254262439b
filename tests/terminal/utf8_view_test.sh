#!/usr/bin/env bash
# Runs korva in a real terminal (a tmux pane) with a UTF-8 locale and reads the pane
# back: the frame must show as box-drawing characters, korva's own lines must be
# converted too, and the graph file, redirected output and piped output must keep
# their exact code-page-437 bytes.
#   utf8_view_test.sh KORVA_BINARY
set -euo pipefail
korva=$1

source "$(dirname "$0")/../support/skip.sh"
command -v tmux >/dev/null || skip "tmux is not installed"
command -v iconv >/dev/null || skip "iconv is not installed"
locale -a 2>/dev/null | grep -qix 'c\.utf-\?8' || skip "no C.UTF-8 locale"
# The test's own tools work on bytes; only korva's pane runs in UTF-8.
export LC_ALL=C

# The UTF-8 forms the pane must hold.
u_diaeresis=$'\xC3\xBC'
e_acute=$'\xC3\xA9'
double_vertical=$'\xE2\x95\x91'
double_horizontal=$'\xE2\x95\x90'
top_left=$'\xE2\x95\x94'
top_tee=$'\xE2\x95\xA6'
bottom_left=$'\xE2\x95\x9A'
bottom_tee=$'\xE2\x95\xA9'
seven_lines=$(for _ in 1 2 3 4 5 6 7; do printf %s "$double_horizontal"; done)

work=$(mktemp -d)
socket="$work/tmux.socket"
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  [ -s "$work/lingering.pid" ] && kill "$(cat "$work/lingering.pid")" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- pane ---"
  cat "$work/pane.txt" 2>/dev/null || true
  exit 1
}

# A board whose graph file name (byte 129, u with diaeresis) reaches the progress
# line and whose board name (byte 130, e with acute) reaches the graph.
board="$work/board"
mkdir -p "$board/graphs" "$board/logs"
printf '%s\r\n' $'GR\x81PH.TXT' graphs logs $'Caf\x82 Modem' unused no $'\xDB' \
  yellow cyan blue magenta green cyan >"$board/KORVA.CTL"
today=$(date +%_m-%d)
for hour in 03 03 14 14 14 22; do
  printf '%s %s:17 Node 1 ANSWER 14400 baud\r\n' "$today" "$hour"
done >"$board/logs/gt.log"
graph="$board/graphs/"$'GR\x81PH.TXT'

# An interpreter that shows the graph and leaves a process behind that holds its
# output open: korva goes on once the interpreter has ended.
cat >"$work/lingering.sh" <<'LINGERING'
#!/bin/sh
sleep 60 &
echo $! >"$(dirname "$0")/lingering.pid"
exec /bin/sh "$@"
LINGERING
chmod +x "$work/lingering.sh"

# The pane runs korva on the terminal, once more with LANG naming a UTF-8 locale that
# is not installed, once more with no interpreter to start (the pipe to it must not
# hide that failure, and its reason line is converted too), then once redirected to a
# file and once into a pipe, then korva --check, on the terminal and into a head that
# stops reading, then tells the test it is done and waits to be captured.
cat >"$work/pane.sh" <<PANE
cd "$board"
export LC_ALL=C.UTF-8
"$korva"
echo "[korva exit \$?]"
echo "[missing locale]"
env -u LC_ALL -u LC_CTYPE LANG=xx_XX.UTF-8 "$korva"
echo "[missing locale exit \$?]"
COMSPEC=/no/such/interpr\$'\\x81'ter "$korva"
echo "[no interpreter exit \$?]"
COMSPEC="$work/lingering.sh" timeout 20 "$korva"
echo "[lingering exit \$?]"
"$korva" >"$work/redirected.out"
"$korva" | cat >"$work/piped.out"
echo "[check]"
"$korva" --check
echo "[check exit \$?]"
"$korva" --check 2>"$work/head.err" | head -n 3 >/dev/null
echo "\${PIPESTATUS[0]}" >"$work/head.status"
tmux -S "$socket" wait-for -S korva-done
exec cat
PANE
tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 160 "bash $work/pane.sh"
tmux -S "$socket" wait-for korva-done

# The pane may still be taking in the last bytes korva wrote: read it again until
# the line after korva's run is there.
for _ in $(seq 100); do
  tmux -S "$socket" capture-pane -p -S 0 -E - >"$work/pane.txt"
  grep -q '^\[check exit' "$work/pane.txt" && break
  sleep 0.1
done
grep -qx '\[korva exit 0\]' "$work/pane.txt" || fail "korva did not end with exit status 0"
grep -qx '\[lingering exit 0\]' "$work/pane.txt" ||
  fail "korva waited for a process the interpreter left holding its output"
grep -B3 -x '\[lingering exit 0\]' "$work/pane.txt" | grep -qF "$bottom_left$seven_lines$bottom_tee" ||
  fail "the lingering interpreter's graph was not shown whole"
# Under qemu-user a failed exec of the interpreter cannot reach korva (the emulator
# runs posix_spawn's child as a plain fork); real hardware checks it.
if [ -z "${KORVA_UNDER_EMULATOR:-}" ]; then
  grep -qx '\[no interpreter exit 1\]' "$work/pane.txt" ||
    fail "a missing interpreter did not end the run with exit status 1"
  grep -A2 -x ' *KORVA.CTL is in the current Directory!' "$work/pane.txt" | tail -n 2 | tr '\n' '|' |
    grep -qx "korva: cannot start /no/such/interpr${u_diaeresis}ter: No such file or directory|\\[no interpreter exit 1\\]|" ||
    fail "no error lines and converted reason line before the failed run's end"
fi

# A UTF-8 locale that is named but not installed still means a UTF-8 terminal.
sed -n '/^\[missing locale\]$/,/^\[missing locale exit/p' "$work/pane.txt" >"$work/missing.txt"
grep -qx '\[missing locale exit 0\]' "$work/missing.txt" ||
  fail "korva did not end with exit status 0 under a missing locale"
grep -qF "Creating GR${u_diaeresis}PH.TXT in GRAPHS" "$work/missing.txt" ||
  fail "the progress line was not converted under a missing UTF-8 locale"
grep -qF "$top_left$seven_lines$top_tee" "$work/missing.txt" ||
  fail "the frame was not converted under a missing UTF-8 locale"

grep -qF "Creating GR${u_diaeresis}PH.TXT in GRAPHS" "$work/pane.txt" ||
  fail "the progress line was not converted"
for frame in "$top_left$seven_lines$top_tee" "${double_vertical}12 noon$double_vertical" \
  "$bottom_left$seven_lines$bottom_tee" "Caf$e_acute Modem"; do
  grep -qF "$frame" "$work/pane.txt" || fail "no '$frame' in the pane"
done

# Every line of the graph shows exactly as its code-page-437 bytes read in UTF-8
# (the pane keeps no trailing spaces, and CR LF has moved the cursor).
iconv -f CP437 -t UTF-8 "$graph" | tr -d '\r' | sed 's/ *$//' >"$work/expected.txt"
test "$(wc -l <"$work/expected.txt")" -eq 19 || fail "the graph file has not 19 lines"
while IFS= read -r line; do
  grep -qxF -- "$line" "$work/pane.txt" || fail "graph line not in the pane: '$line'"
done <"$work/expected.txt"

# The files and redirected output stay code page 437.
grep -q $'\xBA' "$graph" || fail "the graph file lost its byte 186"
if iconv -f UTF-8 -t UTF-8 "$graph" >/dev/null 2>&1; then
  fail "the graph file was written as UTF-8"
fi
cmp -s "$work/redirected.out" "$work/piped.out" || fail "piped output differs from redirected"
size=$(stat -c %s "$graph")
tail -c "$size" "$work/redirected.out" | cmp -s - "$graph" ||
  fail "redirected output does not end with the graph file's exact bytes"
grep -q $'Creating GR\x81PH.TXT in GRAPHS\r$' "$work/redirected.out" ||
  fail "the redirected progress line is not code page 437"
# The check shows the bar character's byte and its glyph, converted, and ends with the
# graph a run would write, as the console shows it; a reader that stops early hears
# nothing on standard error.
full_block=$'\xE2\x96\x88'
sed -n '/^\[check\]$/,/^\[check exit/p' "$work/pane.txt" >"$work/check.txt"
grep -qx '\[check exit 0\]' "$work/check.txt" || fail "korva --check did not end with exit status 0"
grep -qxF "   7  bar character      \"\\xDB\" ($full_block)" "$work/check.txt" ||
  fail "the check did not show the bar character's byte and its glyph"
grep -B21 -x '\[check exit 0\]' "$work/check.txt" | grep -qF "$bottom_left$seven_lines$bottom_tee" ||
  fail "the check did not end with the graph, converted"
[ ! -s "$work/head.err" ] || fail "korva --check | head wrote on standard error: $(cat "$work/head.err")"
grep -qx '[01]' "$work/head.status" || fail "korva --check | head ended with $(cat "$work/head.status")"
echo "PASS: the terminal shows box-drawing characters; files and redirected output are code page 437"
