#!/usr/bin/env bash
# The web copy in a browser. The example board is drawn as the README's main job draws
# it, web copy and all (line 14 of its KORVA.CTL), and the tests' write_web_pages writes
# the page of every board of the tests' table; tmux, a real terminal of 80 columns,
# shows each colour copy, and Debian's headless Chromium, driven by playwright-core,
# must show the same in each page's <pre>, character for character and colour for
# colour (.ci/web_page_check.js).
# The page of the reference board becomes a picture, build-browser/web-graph.png, which
# docs/web-graph.png is a copy of.
#   .ci/browser.sh
set -euo pipefail
cd "$(dirname "$0")/.."

source .ci/install-missing.sh
source .ci/reference-board.sh
packages=(chromium fonts-dejavu-core nodejs)
# Debian's npm, where the Node.js installed brings none of its own.
command -v npm >/dev/null || packages+=(npm)
builds_and_needs "${packages[@]}"

# The version of playwright-core, which is only a driver: the browser is Debian's.
playwright=playwright-core@1.64.1

if [ -z "${KORVA_CI_LINUX_BUILD:-}" ]; then
  cmake --preset default
  cmake --build --preset default -j "${KORVA_CI_JOBS:-$(nproc)}" \
    --target korva make_call_log write_web_pages
  export KORVA_CI_LINUX_BUILD=$PWD/build
fi
write_web_pages=$KORVA_CI_LINUX_BUILD/tests/write_web_pages
mkdir -p build-browser
scratch=$(mktemp -d)
# A tmux server of its own for each colour copy: kill-server returns before the server
# it ends has let go of its socket, so a new session on the same socket could reach the
# dying server ("server exited unexpectedly").
trap 'for socket in "$scratch"/*.socket; do tmux -S "$socket" kill-server 2>/dev/null || true
  done; rm -rf "$scratch"' EXIT

# Nothing npm installs goes into the checkout, and no lock file is written.
npm install --prefix "$scratch/npm" --no-save --no-package-lock --no-audit --no-fund \
  --loglevel=error "$playwright"

# The example board and its web copy, drawn again should midnight fall between.
pages=$scratch/pages
"$write_web_pages" "$pages"
for _ in 1 2; do
  day=$(date +%F)
  draw_reference_board "$scratch/example"
  [ "$(date +%F)" != "$day" ] || break
done
cp "$scratch/example/graphs/GRAPH.HTM" "$pages/example.html"
cp "$scratch/example/graphs/GRAPH.CBS" "$pages/example.CBS"

# What tmux shows of each colour copy: its 30 rows read back with their colours.
export LC_ALL=C.UTF-8
for copy in "$pages"/*.CBS; do
  socket=$scratch/$(basename "$copy" .CBS).socket
  iconv -f CP437 -t UTF-8 "$copy" >"$copy.utf8"
  tmux -u -S "$socket" -f /dev/null new-session -d -x 80 -y 30 \
    "cat '$copy.utf8'; tmux -S '$socket' wait-for -S shown; sleep 600"
  tmux -S "$socket" wait-for shown
  tmux -u -S "$socket" capture-pane -p -e -S 0 -E 29 >"${copy%.CBS}.screen"
  tmux -S "$socket" kill-server
done

# The example board's bars are green (line 12 of its KORVA.CTL), #00AA00.
CHROMIUM=$(command -v chromium) NODE_PATH=$scratch/npm/node_modules \
  node .ci/web_page_check.js "$pages" --bar "example=rgb(0, 170, 0)" \
  --picture rusty_modem=build-browser/web-graph.png
