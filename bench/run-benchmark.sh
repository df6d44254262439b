#!/usr/bin/env bash
# Times korva on a large call log against what an operator would type to tally the
# same log, on the same file in the page cache, in one run, and prints the table of
# the performance section of docs/DEVELOPING.md.
#
#   bench/run-benchmark.sh [--bytes N] [--runs N] [--work DIRECTORY]
#
# Needs cmake, g++, hyperfine, mawk, gawk, GNU time (/usr/bin/time) and python3
# (Debian: apt-get install cmake g++ hyperfine mawk gawk time python3). The logs are
# made once and kept in the work directory (default: korva-bench in the temporary
# directory), about three times --bytes in all.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
bytes=$((1 << 30))
runs=5
work="$(dirname "$(mktemp -u)")/korva-bench"
while [ $# -gt 0 ]; do
  case "$1" in
    --bytes) bytes=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) echo "usage: $0 [--bytes N] [--runs N] [--work DIRECTORY]" >&2; exit 2 ;;
  esac
done

for tool in cmake hyperfine mawk gawk python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 1; }
done

# An optimised build of its own, whatever the developer's build directory holds.
build="$repo/build-bench"
cmake -S "$repo" --preset bench >/dev/null
cmake --build "$build" -j "$(nproc)" --target korva make_call_log >/dev/null
korva="$build/korva"

mkdir -p "$work"
today=$(date +%m-%d)
month=$((10#${today%-*}))
day=$((10#${today#*-}))
key=$(printf '%2d-%02d' "$month" "$day")

# A log of years: one line in ten thousand is of today, so the graph's bars stay short
# enough to show every count.
make_log() {  # NAME TODAY_SHARE
  local log="$work/$1.log" stamp="$work/$1.stamp"
  local wanted="$bytes $2 $today $(sha1sum <"$repo/bench/call_log_maker.cpp")"
  if [ ! -f "$log" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$wanted" ]; then
    echo "Making the $1 log ($bytes bytes)..." >&2
    "$build/make_call_log" --bytes "$bytes" --today-share "$2" --seed 1 --date "$today" \
      >"$log" 2>"$work/$1.tally"
    echo "$wanted" >"$stamp"
  fi
}
make_log realistic 0.01
make_log half-today 50
if [ ! -f "$work/one-line.log" ] || [ "$work/one-line.log" -ot "$work/realistic.log" ]; then
  echo "Making the one-line log..." >&2
  tr -d '\r' <"$work/realistic.log" >"$work/one-line.log"
fi

# A board folder whose log is the given file.
board() {  # NAME LOG
  local folder="$work/board-$1"
  mkdir -p "$folder/logs" "$folder/graphs"
  cp "$repo/example/KORVA.CTL" "$folder/KORVA.CTL"
  ln -sf "$2" "$folder/logs/gt.log"
  echo "$folder"
}
realistic_board=$(board realistic "$work/realistic.log")
log="$work/realistic.log"
cat "$log" "$work/half-today.log" "$work/one-line.log" >/dev/null  # into the page cache

echo "Checking korva's graph against the generator's tally..." >&2
(cd "$realistic_board" && "$korva" >/dev/null)
python3 - "$realistic_board/graphs/GRAPH.TXT" "$work/realistic.tally" <<'EOF'
import sys
rows = open(sys.argv[1], 'rb').read().split(b'\r\n')[4:16]
tally = {int(h): int(n) for h, n in (line.split() for line in open(sys.argv[2]))}
for row_number, row in enumerate(rows, start=1):
    fields = row.split(b'\xba')
    for hour, field in ((row_number, fields[2]), (row_number + 12, fields[3])):
        bar, want = field.count(b'\xdb'), min(tally[hour], 28)
        if bar != want:
            sys.exit(f'hour {hour}: the graph shows {bar}, the log holds {tally[hour]}')
print(f'The graph shows the true tally ({sum(tally.values())} answered calls today).',
      file=sys.stderr)
EOF

echo "Timing ($runs runs each after a warm-up)..." >&2
awk_tally='index($0,k) && index($0,"ANSWER") {h=substr($0,7,2)+0; if (h>=1 && h<=24 && h==int(h)) t[h]++} END {for (h=1;h<=24;h++) print h, t[h]+0}'
export KORVA="$korva" BOARD="$realistic_board" LOG="$log" KEY="$key" AWK_TALLY="$awk_tally"
hyperfine --warmup 1 --runs "$runs" --style none --export-json "$work/large.json" \
  -n 'korva' 'cd "$BOARD" && "$KORVA"' \
  -n 'wc -l' 'wc -l "$LOG"' \
  -n 'grep -F KEY | grep -c ANSWER' 'grep -F "$KEY" "$LOG" | grep -c ANSWER' \
  -n 'mawk tally' 'mawk -v k="$KEY" "$AWK_TALLY" "$LOG"' \
  -n 'gawk tally' 'gawk -v k="$KEY" "$AWK_TALLY" "$LOG"' >/dev/null

# The example board: a normal run against the display step alone.
small_board=$(board small "$work/small.log")
"$build/make_call_log" --bytes 200000 --today-share 25 --seed 7 >"$work/small.log" 2>/dev/null
(cd "$small_board" && "$korva" >/dev/null)
(cd "$small_board" && hyperfine -N --warmup 20 --runs 200 --style none \
  --export-json "$work/small.json" \
  -n 'korva, example board' "$korva" \
  -n 'display step alone' "/bin/sh -c 'cat -- \"\$1\"' x graphs/GRAPH.TXT" >/dev/null)

peak_rss() {  # NAME LOG
  local folder status
  folder=$(board "$1" "$2")
  status=0
  (cd "$folder" && /usr/bin/time -v "$korva" >/dev/null 2>"$work/$1.time") || status=$?
  echo "$(awk '/Maximum resident/ {print $NF}' "$work/$1.time") $status"
}
rss_realistic=$(peak_rss realistic "$log")
rss_half=$(peak_rss half-today "$work/half-today.log")
rss_one_line=$(peak_rss one-line "$work/one-line.log")

python3 - "$work/large.json" "$work/small.json" "$bytes" "$rss_realistic" "$rss_half" \
  "$rss_one_line" <<'EOF'
import json, sys
large = {r['command']: r['median'] for r in json.load(open(sys.argv[1]))['results']}
small = {r['command']: r['median'] for r in json.load(open(sys.argv[2]))['results']}
korva, unit = large['korva'], large['wc -l']
print(f'Call log of {int(sys.argv[3]) / 2**30:g} GiB in the page cache, medians of hyperfine runs:')
print()
print('| command | median | in wc -l passes | korva is faster by |')
print('|---|---:|---:|---:|')
for name, median in large.items():
    faster = '' if name == 'korva' else f'{median / korva:.2f}x'
    shown = name.replace('|', '\\|')
    print(f'| {shown} | {median:.3f} s | {median / unit:.2f} | {faster} |')
print()
run, display = small['korva, example board'], small['display step alone']
print(f'Example board: korva {run * 1000:.2f} ms, display step alone {display * 1000:.2f} ms, '
      f'ratio {run / display:.2f}')
print()
print('| log | korva peak RSS | exit status |')
print('|---|---:|---:|')
for name, value in (('realistic', sys.argv[4]), ('every other line of today', sys.argv[5]),
                    ('one line (no CR)', sys.argv[6])):
    kib, status = value.split()
    print(f'| {name} | {int(kib) / 1024:.1f} MiB | {status} |')
EOF
