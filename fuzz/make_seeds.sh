#!/usr/bin/env bash
# Rebuilds the seed corpora in fuzz/seeds from the test fixtures and the example board.
#   fuzz/make_seeds.sh [BUILD_DIRECTORY]     (default: build; needs make_call_log)
# Each seed starts with the choice bytes its target reads first (see the target).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seeds="$here/seeds"
rm -rf "$seeds"
grep -E '^[a-z]' "$here/targets.txt" | while read -r name _; do
  mkdir -p "$seeds/$name"
done

seed() {  # seed TARGET NAME: standard input becomes the seed
  cat >"$seeds/$1/$2"
}
ctl() {  # the example board's control file, and cut or LF-only forms of it
  cat "$root/example/KORVA.CTL"
}

# Line reader: [read size][end test asked twice] bytes.
printf '\x00\x00' | cat - "$root/example/KORVA.CTL" | seed line_reader example-ctl
printf '\x02\x01' | cat - "$root/tests/golden/rusty_modem.txt" | seed line_reader golden-plain
printf '\x07\x00' | cat - "$root/tests/golden/rusty_modem.CBS" | seed line_reader golden-colour
printf '\x00\x00AB\n\rC\r\nD\r\r\nE\x00F\n\n\rx\ry\r\x1Atail' | seed line_reader rule-corners

# Control file: [read size] bytes.
printf '\x00' | cat - "$root/example/KORVA.CTL" | seed control_file example
printf '\x03' | cat - <(ctl | tr -d '\r') | seed control_file lf-only
printf '\x01' | cat - <(ctl | head -c -2) <(printf '\r\nmore\r\n\x1A\xff') | seed control_file extra-lines
printf '\x00' | cat - <(printf 'graph.txt\r\nout\r\nlogs\r\nThe Rusty Modem BBS\r\nline five\r\nMaybe\r\n**\r\nyellow\r\n Red\r\nBLUE\r\nmagenta\r\ngreen\r\n\r\n') | seed control_file board-lines
printf '\x00' | cat - <(ctl | head -n 12) | seed control_file twelve-lines

# NumericValue: the text itself.
for text in 07 ' 7' '7 ' +7 7: 7. 7E '&7' 00 -7 .7 '&8' '&H' :7 ab '1 4' '&HfF' '&o17' \
  '&-7' '1.5e1' 2D2 25e-1 1e+ '- 3' 1.2.3 E5 '&h1G' 12345678 $'\t\n 1\r2'; do
  printf '%s' "$text" | seed numeric_value "$(printf '%s' "$text" | od -An -tx1 | tr -d ' \n')"
done

# Call-log scan: [month][day][change between passes][source read size][scan buffer]
# [block kernel] log, on 25 December unless said.
for change in 0 1 2 3 4; do
  "$build/make_call_log" --bytes 3000 --today-share 60 --seed "$change" --date 12-25 2>/dev/null |
    cat <(printf "\x0b\x18\\x0$change\x00\x80\\x0$change") - | seed call_log_scan "december-change-$change"
done
"$build/make_call_log" --bytes 20000 --today-share 60 --seed 8 --date 12-25 2>/dev/null |
  cat <(printf '\x0b\x18\x00\xff\xff\x00') - | seed call_log_scan december-whole-reads
"$build/make_call_log" --bytes 3000 --today-share 60 --seed 9 --date 03-05 2>/dev/null |
  cat <(printf '\x02\x04\x00\x05\x07\x01') - | seed call_log_scan march-fifth
printf '\x0b\x18\x00\x00\x03\x02' | cat - <(printf '12-25 14:00 ANSWER\r\n12-25 &7:00 ANSWER\r\n12-25 1\r\n\x1A12-25 02:00 ANSWER') |
  seed call_log_scan corners
for hour in $(seq -w 0 25) ' 7' '7 ' '&7' '+7' '-7' '.7' '7.' '7:'; do
  printf '12-25 %s:00 Node 1 ANSWER\r\n' "$hour"
done | cat <(printf '\x0b\x18\x00\x00\xff\x01') - | seed call_log_scan every-hour

# Graph writers: file name, directory, board name, bar glyph (each a length byte and
# its bytes), six colour picks (below 128: a name of the table), 24 count picks.
rusty='\x06\x08\x03\x05\x03\x05\x05\x0e\x0d\x1f\x08\x06\x07\x04\x03\x08\x05\x06\x11\x28\x1d\x0f\x04\x00'
printf "\x09graph.txt\x03out\x13The Rusty Modem BBS\x01\xdb\x03\x06\x04\x05\x02\x06$rusty" |
  seed graph_writers rusty-modem
printf "\x03A.B\x00\x51%s\x01*\x03\x03\x03\x03\x03\x03\xfe\x7f\xff\x1c\x1c\x1b" "$(printf 'n%.0s' {1..81})" |
  seed graph_writers yellow-and-wide
printf "\x05GRAPH\x01d\x00\x01*\x80\x03RED\x81\x01 \x00\x00\x00\x00\xc0\x00\x05" |
  seed graph_writers limits
