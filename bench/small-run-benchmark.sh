#!/usr/bin/env bash
# Times what a small run of korva costs beyond showing its graph: whole runs on the
# example board (a log of 200 kB, the graph, its colour copy and its web copy written
# and flushed to disk), alternated round by round with the display step alone
# (`sh -c 'command -p cat GRAPH.TXT'`) and with starting a program that does nothing
# (`true`), and prints each one's median, the run's own cost (the whole run minus the
# display step) and the run in units of the display step: the small-run table of the
# performance section of docs/DEVELOPING.md.
#
#   bench/small-run-benchmark.sh [--baseline KORVA] [--rounds N] [--work DIRECTORY]
#                                [--no-web-copy]
#
# --baseline times another korva beside this one (an older build, say), in the same
# rounds. --no-web-copy leaves line 14 out of the board's KORVA.CTL, so that the run
# writes the graph and its colour copy alone, as a korva from before the web copy does. The boards live in the work directory (default: korva-small-bench in the
# temporary directory), which should be on the disk file system a board lives on, as
# flushing the graphs is part of the cost; its file system type is printed. Needs
# cmake, g++, python3 and GNU time (Debian: apt-get install cmake g++ python3 time).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
rounds=301
work="$(dirname "$(mktemp -u)")/korva-small-bench"
baseline=""
control_lines=14
while [ $# -gt 0 ]; do
  case "$1" in
    --baseline) baseline=$(realpath "$2"); shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --no-web-copy) control_lines=13; shift ;;
    *) echo "usage: $0 [--baseline KORVA] [--rounds N] [--work DIRECTORY] [--no-web-copy]" >&2
       exit 2 ;;
  esac
done
for tool in cmake python3 /bin/sh /bin/true cat stat /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 1; }
done

build="$repo/build-bench"
cmake -S "$repo" --preset bench >/dev/null
cmake --build "$build" -j "$(nproc)" --target korva make_call_log >/dev/null
korva="$build/korva"

mkdir -p "$work"
work=$(realpath "$work")
boards=$(mktemp -d "$work/boards.XXXXXX")
trap 'rm -rf "$boards"' EXIT

# The example board, with the log example/run-example.sh gives it, one for each korva.
board() {  # NAME
  local folder="$boards/$1"
  mkdir -p "$folder/logs" "$folder/graphs"
  head -n "$control_lines" "$repo/example/KORVA.CTL" >"$folder/KORVA.CTL"
  "$build/make_call_log" --bytes 200000 --today-share 25 --seed 7 \
    >"$folder/logs/gt.log" 2>/dev/null
  echo "$folder"
}
folder=$(board korva)
base_folder=""
[ -z "$baseline" ] || base_folder=$(board baseline)

# Each korva must draw its board and show the graph it wrote, the same bytes.
for pair in "$korva:$folder" ${baseline:+"$baseline:$base_folder"}; do
  program=${pair%%:*} here=${pair#*:}
  (cd "$here" && "$program" >"$here/console.out")
  tail -c "$(stat -c %s "$here/graphs/GRAPH.TXT")" "$here/console.out" |
    cmp -s - "$here/graphs/GRAPH.TXT" || { echo "$0: $program shows no graph" >&2; exit 1; }
done
if [ -n "$baseline" ]; then
  cmp "$folder/console.out" "$base_folder/console.out"
  cmp "$folder/graphs/GRAPH.TXT" "$base_folder/graphs/GRAPH.TXT"
  cmp "$folder/graphs/GRAPH.CBS" "$base_folder/graphs/GRAPH.CBS"
fi

plan="$work/small.plan.json"
python3 - "$plan" "$folder" "$korva" "$base_folder" "$baseline" "$rounds" \
  /bin/sh /bin/true <<'EOF'
import json, sys
plan_path, folder, korva, base_folder, baseline, rounds, sh, true = sys.argv[1:]
commands = [{'name': 'korva', 'argv': [korva], 'cwd': folder}]
if baseline:
    commands.append({'name': 'korva (baseline)', 'argv': [baseline], 'cwd': base_folder})
commands += [
    {'name': 'display step', 'argv': [sh, '-c', 'command -p cat "$1"', 'sh',
                                      f'{folder}/graphs/GRAPH.TXT']},
    {'name': 'true', 'argv': [true]},
]
json.dump({'rounds': int(rounds), 'warmup': 5, 'commands': commands}, open(plan_path, 'w'))
EOF
echo "Timing a small run ($rounds rounds)..." >&2
python3 "$repo/bench/alternate_runs.py" "$plan" "$work/small.results.json"
for pair in "$korva:$folder" ${baseline:+"$baseline:$base_folder"}; do
  (cd "${pair#*:}" && /usr/bin/time -f %M -o "$work/time.out" "${pair%%:*}" >/dev/null)
  tail -1 "$work/time.out"
done >"$work/small.peak"

python3 - "$work" "$(df --output=fstype "$boards" | tail -1)" "$(nproc)" <<'EOF'
import json, sys
work, filesystem, cores = sys.argv[1:]
results = json.load(open(f'{work}/small.results.json'))
peaks = open(f'{work}/small.peak').read().split()
korvas = [k for k in ('korva', 'korva (baseline)') if k in results]
ms = {name: result['median'] * 1000 for name, result in results.items()}
display = ms['display step']
print(f'A small run (the example board, on {filesystem}; {cores} cores), medians of '
      f'alternated rounds:')
print()
print('| command | median | own cost (beyond the display step) | units of the display step '
      '| peak RSS |')
print('|---|---:|---:|---:|---:|')
for k, peak in zip(korvas, peaks):
    print(f'| {k} | {ms[k]:.2f} ms | {ms[k] - display:.2f} ms | {ms[k] / display:.2f} '
          f'| {int(peak) / 1024:.1f} MiB |')
for name in ('display step', 'true'):
    print(f'| {name} | {ms[name]:.2f} ms | | {ms[name] / display:.2f} | |')
if len(korvas) == 2:
    own, base = ms['korva'] - display, ms['korva (baseline)'] - display
    print()
    change = 100 * (own - base) / base
    print(f'The run\'s own cost: {own:.2f} ms against {base:.2f} ms, '
          f'{abs(change):.0f} % {"more" if change > 0 else "less"}.')
EOF
