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
echo "PASS: the crontab line and the event script run korva in the board's folder"
