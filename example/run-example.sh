#!/bin/sh
# Gives the example board a call log for today and runs korva in the board's folder.
#   example/run-example.sh [BUILD_DIRECTORY]     (default: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
"$build/make_call_log" --bytes 200000 --today-share 25 --seed 7 >"$here/logs/gt.log" 2>/dev/null
cd "$here"
exec "$build/korva"
