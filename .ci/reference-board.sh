# Sourced by the stages that build korva for another host (from the top of the
# checkout): the README's main job drawn by the Linux build on a copy of the example
# board, and the other host's korva drawing the same board, so that the stage can
# compare the graph files byte for byte on its own.

# The Linux build directory whose korva and call-log generator draw the reference.
# .ci/run names the one it has made in KORVA_CI_LINUX_BUILD, and the stages only read
# it (several at once); a stage run alone configures build/ and brings korva and the
# generator up to date there first.
linux_build() {
  if [ -n "${KORVA_CI_LINUX_BUILD:-}" ]; then
    echo "$KORVA_CI_LINUX_BUILD"
    return
  fi
  cmake --preset default >&2
  cmake --build --preset default -j "${KORVA_CI_JOBS:-$(nproc)}" --target korva make_call_log >&2
  echo build
}

# Makes a copy of the example board in FOLDER and runs the README's main job there with
# the Linux build: a call log for today, then korva's graph files. Notes that build's
# korva in reference_korva for draw_as_reference.
draw_reference_board() {  # FOLDER
  local board=$1 linux
  linux=$(linux_build)
  reference_korva=$(cd "$linux" && pwd)/korva
  mkdir -p "$board/logs" "$board/graphs"
  cp example/KORVA.CTL example/run-example.sh "$board/"
  "$board/run-example.sh" "$linux" </dev/null >/dev/null
}

# Runs COMMAND (the other host's korva, with what starts it) in a fresh copy of the
# reference board, in FOLDER, and fails unless its graph files (the plain one, the colour
# copy and the web copy) are what the Linux korva draws from the same copy right before
# it. The log is made for the day it was
# drawn on, so both are drawn again should midnight fall between the two.
draw_as_reference() {  # REFERENCE FOLDER COMMAND...
  local reference=$1 board=$2 day
  shift 2
  for _ in 1 2; do
    day=$(date +%F)
    for folder in "$board" "$board.linux"; do
      rm -rf "$folder"
      mkdir -p "$folder/graphs"
      cp "$reference/KORVA.CTL" "$folder/"
      cp -r "$reference/logs" "$folder/"
    done
    (cd "$board.linux" && "$reference_korva" </dev/null >/dev/null)
    (cd "$board" && "$@" </dev/null >/dev/null)
    [ "$(date +%F)" != "$day" ] || break
  done
  cmp "$board/graphs/GRAPH.TXT" "$board.linux/graphs/GRAPH.TXT"
  cmp "$board/graphs/GRAPH.CBS" "$board.linux/graphs/GRAPH.CBS"
  cmp "$board/graphs/GRAPH.HTM" "$board.linux/graphs/GRAPH.HTM"
}
