#!/usr/bin/env bash
# Times whole runs of korva on call logs in the page cache against what reads the same
# file in other ways (`wc -l`, `cat`, and the grep pipeline an operator would type),
# all alternated round by round in one run, and prints each as units of one `wc -l`
# pass over the same file, for the whole run and beyond what a run on an empty log
# costs: the tables of the performance section of docs/DEVELOPING.md. It says which
# block kernel each korva runs; on a machine with AVX-512 it also times korva-avx2,
# the same korva with AVX2 as its widest kernel, so that both kernels are measured
# side by side.
#
#   bench/run-benchmark.sh [--baseline KORVA] [--rounds N] [--work DIRECTORY]
#                          [--sizes "16M 64M 256M 1G 4G"] [--remove-logs]
#
# --baseline times another korva beside this one (an older build, say), on the same
# files in the same rounds. The logs are made once and kept in the work directory
# (default: korva-bench in the temporary directory; about 9 GiB with the default
# sizes) unless --remove-logs is given; the boards live in /dev/shm where it exists,
# so that writing the graphs costs no disk flush. Needs cmake, g++, python3 and GNU
# time (Debian: apt-get install cmake g++ python3 time).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
rounds=9
work="$(dirname "$(mktemp -u)")/korva-bench"
baseline=""
sizes="16M 64M 256M 1G 4G"
remove_logs=false
while [ $# -gt 0 ]; do
  case "$1" in
    --baseline) baseline=$(realpath "$2"); shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --remove-logs) remove_logs=true; shift ;;
    *) echo "usage: $0 [--baseline KORVA] [--rounds N] [--work DIRECTORY] [--sizes LIST]" \
            "[--remove-logs]" >&2; exit 2 ;;
  esac
done
for tool in cmake python3 wc cat grep tr head /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 1; }
done

# An optimised build of its own, whatever the developer's build directory holds.
build="$repo/build-bench"
cmake -S "$repo" --preset bench >/dev/null
cmake --build "$build" -j "$(nproc)" --target korva make_call_log korva_scan_kernels >/dev/null
korva="$build/korva"
kernels=$("$build/korva_scan_kernels")
kernel_of() { sed -n "s/^$1: \(.*\),.*/\1/p" <<<"$kernels"; }
capped=""
if cmake --build "$build" -j "$(nproc)" --target korva-avx2 >/dev/null 2>&1 &&
   [ "$(kernel_of korva-avx2)" != "$(kernel_of korva)" ]; then
  capped="$build/korva-avx2"
fi

mkdir -p "$work"
work=$(realpath "$work")
boards="$work/boards"
[ -d /dev/shm ] && [ -w /dev/shm ] && boards=$(mktemp -d /dev/shm/korva-bench.XXXXXX)
trap 'rm -rf "$boards"' EXIT
today=$(date +%m-%d)
key=$(printf '%2d-%02d' "$((10#${today%-*}))" "$((10#${today#*-}))")

bytes_of() {  # 16M, 1G ...
  local number=${1%[MG]}
  case "$1" in *M) echo $((number << 20)) ;; *G) echo $((number << 30)) ;; *) echo "$1" ;; esac
}

# A log made by the generator, remade when its recipe or today's date changes.
make_log() {  # NAME BYTES TODAY_SHARE
  local log="$work/$1.log" stamp="$work/$1.stamp"
  local wanted="$2 $3 $today $(sha1sum <"$repo/bench/call_log_maker.cpp")"
  if [ ! -f "$log" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$wanted" ]; then
    echo "Making the $1 log ($2 bytes)..." >&2
    "$build/make_call_log" --bytes "$2" --today-share "$3" --seed 1 --date "$today" \
      >"$log" 2>"$work/$1.tally"
    echo "$wanted" >"$stamp"
  fi
}

# A log made from another by a command, remade when that one is newer.
derive_log() {  # NAME FROM COMMAND...
  local log="$work/$1.log" from="$work/$2.log"
  shift 2
  if [ ! -f "$log" ] || [ "$log" -ot "$from" ]; then
    echo "Making the $(basename "$log" .log) log..." >&2
    "$@" <"$from" >"$log"
  fi
}

# A log of years: one line in ten thousand is of today, so the graph's bars stay short
# enough to show every count.
make_log realistic $((1 << 30)) 0.01
derive_log lf-only realistic tr -d '\r'
derive_log no-line-end realistic tr -d '\r\n'
make_log all-today $((64 << 20)) 100
largest=$(for size in $sizes; do bytes_of "$size"; done | sort -n | tail -1)
make_log sizes-largest "$largest" 0.01
for size in $sizes; do
  if [ "$(bytes_of "$size")" = "$largest" ]; then
    ln -sf "$work/sizes-largest.log" "$work/size-$size.log"
  else
    # A run given fewer sizes made this one the largest, a link to that log.
    if [ -L "$work/size-$size.log" ]; then rm -f "$work/size-$size.log"; fi
    derive_log "size-$size" sizes-largest head -c "$(bytes_of "$size")"
  fi
done
: >"$work/empty.log"

# A board folder whose log is the given file.
board() {  # NAME LOG
  local folder="$boards/$1"
  mkdir -p "$folder/logs" "$folder/graphs"
  cp "$repo/example/KORVA.CTL" "$folder/KORVA.CTL"
  ln -sf "$2" "$folder/logs/gt.log"
  echo "$folder"
}

check_graph() {  # KORVA
  local folder
  folder=$(board check "$work/realistic.log")
  (cd "$folder" && "$1" >/dev/null)
  python3 - "$folder/graphs/GRAPH.TXT" "$work/realistic.tally" "$1" <<'EOF'
import sys
rows = open(sys.argv[1], 'rb').read().split(b'\r\n')[4:16]
tally = {int(h): int(n) for h, n in (line.split() for line in open(sys.argv[2]))}
for row_number, row in enumerate(rows, start=1):
    fields = row.split(b'\xba')
    for hour, field in ((row_number, fields[2]), (row_number + 12, fields[3])):
        bar, want = field.count(b'\xdb'), min(tally[hour], 28)
        if bar != want:
            sys.exit(f'{sys.argv[3]}: hour {hour}: the graph shows {bar}, the log holds {tally[hour]}')
EOF
}
echo "Checking korva's graph against the generator's tally..." >&2
check_graph "$korva"
[ -z "$capped" ] || check_graph "$capped"
[ -z "$baseline" ] || check_graph "$baseline"

# Times the commands on one log, alternated round by round, into NAME.results.json.
# grep keeps a whole line in memory and takes minutes over a line of 1 GiB, so the
# logs of one line are read without it.
time_log() {  # NAME LOG
  local folder plan="$work/$1.plan.json" grep=yes
  case "$1" in lf-only | no-line-end) grep=no ;; esac
  folder=$(board "$1" "$2")
  cat "$2" >/dev/null  # into the page cache
  python3 - "$plan" "$folder" "$2" "$korva" "$capped" "$baseline" "$key" "$rounds" \
    "$(command -v wc)" "$(command -v cat)" "$grep" <<'EOF'
import json, sys
plan_path, folder, log, korva, capped, baseline, key, rounds, wc, cat, grep = sys.argv[1:]
commands = [{'name': 'korva', 'argv': [korva], 'cwd': folder}]
if capped:
    commands.append({'name': 'korva-avx2', 'argv': [capped], 'cwd': folder})
if baseline:
    commands.append({'name': 'korva (baseline)', 'argv': [baseline], 'cwd': folder})
commands += [
    {'name': 'wc -l', 'argv': [wc, '-l', log]},
    {'name': 'cat', 'argv': [cat, log]},
]
if grep == 'yes':
    commands.append({'name': 'grep -F KEY | grep -c ANSWER',
                     'argv': ['/bin/sh', '-c', 'grep -F "$KEY" "$LOG" | grep -c ANSWER'],
                     'env': {'KEY': key, 'LOG': log}})
json.dump({'rounds': int(rounds), 'warmup': 1, 'commands': commands}, open(plan_path, 'w'))
EOF
  echo "Timing $1 ($rounds rounds)..." >&2
  python3 "$repo/bench/alternate_runs.py" "$plan" "$work/$1.results.json"
  # The peak memory of each korva, from a run of its own under GNU time.
  for program in "$korva" $capped $baseline; do
    (cd "$folder" && /usr/bin/time -f %M -o "$work/time.out" "$program" >/dev/null) || true
    tail -1 "$work/time.out"
  done >"$work/$1.peak"
}

groups=(realistic "realistic, 1 GiB" lf-only "one line of 1 GiB: LFs, no CR"
        no-line-end "one line of 1 GiB: no LF, no CR" all-today "every line of today, 64 MiB"
        empty "empty")
for size in $sizes; do
  groups+=("size-$size" "realistic, $size")
done
for ((i = 0; i < ${#groups[@]}; i += 2)); do
  time_log "${groups[i]}" "$work/${groups[i]}.log"
done

python3 - "$work" "$(nproc)" "$kernels" "${groups[@]}" <<'EOF'
import json, sys
work, cores, kernels, names = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4::2]
labels = dict(zip(names, sys.argv[5::2]))
kernel = dict(line.split(': ', 1) for line in kernels.splitlines())
results = {n: json.load(open(f'{work}/{n}.results.json')) for n in names}
peaks = {n: open(f'{work}/{n}.peak').read().split() for n in names}

def median(name, command):
    return results[name][command]['median']

korvas = [c for c in ('korva', 'korva-avx2', 'korva (baseline)') if c in results[names[0]]]
others = ['cat', 'grep -F KEY | grep -c ANSWER']
empty_run = {k: median('empty', k) for k in korvas + ['wc -l']}
titles = {k: f'{k} ({kernel[k].split(",")[0]})' if k in kernel else k for k in korvas}
print(f'Whole runs on call logs in the page cache, medians of alternated rounds, in units '
      f'of one `wc -l` pass over the same file ({cores} cores; the machine has '
      f'{kernel["machine"]}):')
for k in ('korva', 'korva-avx2'):
    print(f'- {k} runs the {kernel[k]} block kernel' +
          ('' if k in korvas else ', the same as korva here, so it is not timed'))
print()
head = (['log', 'wc -l'] + [titles[k] for k in korvas] +
        [f'{titles[k]}, beyond an empty run' for k in korvas] + others)
print('| ' + ' | '.join(h.replace('|', '\\|') for h in head) + ' |')
print('|---|' + '---:|' * (len(head) - 1))
for name in names:
    if name == 'empty':
        continue
    unit = median(name, 'wc -l')
    cells = [labels[name], f'{unit * 1000:.1f} ms']
    cells += [f'{median(name, k) / unit:.2f}' for k in korvas]
    cells += [f'{(median(name, k) - empty_run[k]) / (unit - empty_run["wc -l"]):.2f}'
              for k in korvas]
    cells += [f'{median(name, c) / unit:.2f}' if c in results[name] else 'not timed'
              for c in others]
    print('| ' + ' | '.join(cells) + ' |')
print()
print('An empty log: ' + ', '.join(f'{k} {empty_run[k] * 1000:.1f} ms' for k in korvas + ['wc -l']) +
      ' (a run of korva on it is its banner, control file, graphs and display step).')
print()
print('| log | ' + ' | '.join(f'{titles[k]}: peak RSS | exit status' for k in korvas) + ' |')
print('|---|' + '---:|---:|' * len(korvas))
for name in names:
    cells = [labels[name]]
    for k, peak in zip(korvas, peaks[name]):
        statuses = ' '.join(sorted(set(map(str, results[name][k]['statuses']))))
        cells += [f'{int(peak) / 1024:.1f} MiB', statuses]
    print('| ' + ' | '.join(cells) + ' |')
EOF

if $remove_logs; then
  rm -f "$work"/*.log "$work"/*.stamp "$work"/*.tally
fi
