#!/usr/bin/env bash
# Runs the crontab line and the event script of contrib/ as cron and a board would,
# with the built korva first on PATH and a scratch board in place of /srv/bbs.
#   contrib_test.sh KORVA_BINARY CONTRIB_DIRECTORY
set -euo pipefail
korva=$1
contrib=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$korva" "$work/bin/korva"
export PATH="$work/bin:$PATH"

fail() {
  echo "FAIL: $*"
  exit 1
}

make_board() {
  local board=$1
  mkdir -p "$board/graphs" "$board/logs"
  printf '%s\r\n' GRAPH.TXT graphs logs 'Test Board' unused no '#' \
    red cyan blue magenta green cyan >"$board/KORVA.CTL"
  printf '%s 14:10 Node 1 ANSWER 2400 baud\r\n' "$(date +%_m-%d)" >"$board/logs/gt.log"
}

# The crontab line: five time fields and a command for /bin/sh. cron treats % as a
# line break, so the line must hold none.
line=$(grep -v '^#' "$contrib/korva.crontab" | grep -v '^ *$')
test "$(printf '%s\n' "$line" | wc -l)" -eq 1 || fail "korva.crontab holds more than one line"
case $line in *%*) fail "the crontab line holds a %" ;; esac
read -r minute hour day month weekday command <<<"$line"
test "$minute $hour $day $month $weekday" = "59 * * * *" || fail "unexpected schedule"
case $command in *"cd /srv/bbs "*) ;; *) fail "the command does not enter /srv/bbs" ;; esac

make_board "$work/good"
mkdir "$work/bad"
for board in good bad; do
  ( cd "$work" && /bin/sh -c "${command//\/srv\/bbs/$work/$board}" ) \
    >"$work/$board.mail" 2>&1 || true
done
test ! -s "$work/good.mail" || fail "a normal run mails something"
test -s "$work/good/graphs/GRAPH.TXT" || fail "the crontab line wrote no graph"
grep -q 'ERROR!  There is SOME error!' "$work/bad.mail" || fail "a failed run mails no error lines"

# The event script: quiet, korva's exit status, console lines in korva.last.
make_board "$work/event"
output=$("$contrib/korva-event" "$work/event" 2>&1) || fail "the event script failed on a good board"
test -z "$output" || fail "the event script printed something"
test -s "$work/event/graphs/GRAPH.TXT" || fail "the event script wrote no graph"
grep -q 'Creating GRAPH.TXT in GRAPHS' "$work/event/korva.last" || fail "no korva.last"
status=0
"$contrib/korva-event" "$work/bad" >/dev/null 2>&1 || status=$?
test "$status" -eq 1 || fail "the event script gave $status for a board without KORVA.CTL"

# The event script's own words: its exit status, the first line of its standard
# output (nothing when empty) and its whole standard error, run in $work (so
# relative folders are found there) with the arguments given, and with PATH set to
# $event_path when that is set.
expect_event() {
  local want_status=$1 want_out=$2 want_err=$3 status=0
  shift 3
  (cd "$work" && PATH=${event_path:-$PATH} "$contrib/korva-event" "$@") \
    >"$work/event.out" 2>"$work/event.err" || status=$?
  test "$status" -eq "$want_status" || fail "korva-event $* gave $status, not $want_status"
  test "$(cat "$work/event.err")" = "$want_err" ||
    fail "korva-event $* said on standard error: $(cat "$work/event.err")"
  test "$(head -n 1 "$work/event.out")" = "$want_out" && { [ -n "$want_out" ] || [ ! -s "$work/event.out" ]; } ||
    fail "korva-event $* printed: $(cat "$work/event.out")"
}
usage='Usage: korva-event [BOARD_FOLDER]'
expect_event 0 "$usage" '' --help
grep -qx '  --help, -h  show this text' "$work/event.out" || fail "korva-event --help names no option"
cp "$work/event.out" "$work/help.out"
expect_event 0 "$usage" '' -h
cmp -s "$work/event.out" "$work/help.out" || fail "korva-event -h and --help differ"
expect_event 2 '' "korva-event: unknown option --chek"$'\n'"$usage" --chek
expect_event 2 '' "korva-event: unknown option -x"$'\n'"$usage" -x
expect_event 1 '' 'korva-event: cannot enter the board folder missing: No such file or directory' missing
expect_event 1 '' 'korva-event: cannot enter the board folder good/KORVA.CTL: Not a directory' \
  good/KORVA.CTL
event_path=/nonexistent expect_event 1 '' \
  'korva-event: cannot start korva: it is not on PATH (/nonexistent)' event

# A folder named like an option after --, a relative folder that CDPATH would send
# elsewhere, and the arguments a board adds after the folder.
make_board "$work/-board"
rm -f "$work/event/graphs/GRAPH.TXT"
expect_event 0 '' '' -- -board
test -s "$work/-board/graphs/GRAPH.TXT" || fail "korva-event -- -board drew no graph"
mkdir -p "$work/elsewhere/event"
(export CDPATH="$work/elsewhere" && expect_event 0 '' '' event 1 38400 "Sysop")
test -s "$work/event/graphs/GRAPH.TXT" || fail "korva-event event followed CDPATH"
test ! -e "$work/elsewhere/event/korva.last" || fail "korva-event event followed CDPATH"

# A board folder that the board's user may not enter, or may not write: korva.last
# cannot be made. As root, another user tries (root may write anywhere), with a copy
# of the script it can read (the checkout may lie in root's home).
cp "$contrib/korva-event" "$work/bin/"
if [ "$(id -u)" -eq 0 ]; then
  as_other() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
  other=$(as_other id -un)
  chmod 755 "$work"
else
  as_other() { "$@"; }
  other=$(id -un)
fi
make_board "$work/closed"
chmod 555 "$work/closed"
make_board "$work/locked"
chmod 000 "$work/locked"
for case in "closed|cannot write korva.last in the board folder closed as user $other" \
  "locked|cannot enter the board folder locked: Permission denied"; do
  status=0
  (cd "$work" && as_other "$work/bin/korva-event" "${case%%|*}") >"$work/event.out" 2>"$work/event.err" ||
    status=$?
  test "$status" -eq 1 || fail "korva-event ${case%%|*} gave $status, not 1"
  test "$(cat "$work/event.err")" = "korva-event: ${case#*|}" ||
    fail "korva-event ${case%%|*} said: $(cat "$work/event.err")"
done
# The crontab line in the same folder: korva never starts, and cron mails why.
( cd "$work" && as_other /bin/sh -c "${command//\/srv\/bbs/$work/closed}" ) >"$work/closed.mail" 2>&1 || true
grep -q 'cannot create korva.last' "$work/closed.mail" || fail "the crontab line in a closed folder mails: $(cat "$work/closed.mail")"
test ! -e "$work/closed/graphs/GRAPH.TXT" || fail "korva ran although korva.last could not be made"
chmod 755 "$work/closed" "$work/locked"
echo "PASS: the crontab line and the event script run korva in the board's folder; the script's help and reasons"
