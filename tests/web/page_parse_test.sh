#!/usr/bin/env bash
# The web copies of the tests' boards, which write_web_pages has put in FOLDER, read by
# an HTML parser as a browser would read them (tests/web/check_pages.py); skipped (77)
# where no Python has html5lib, except under CI.
#   page_parse_test.sh FOLDER
set -euo pipefail
pages=$1
here=$(dirname "$0")

source "$here/../support/skip.sh"
# Debian's python3-html5lib belongs to the system's Python, which another Python on
# PATH (a version manager's) does not see.
python=
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import html5lib' 2>/dev/null; then
    python=$candidate
    break
  fi
done
[ -n "$python" ] || skip "no Python with html5lib (Debian: python3-html5lib)"
"$python" "$here/check_pages.py" "$pages"
