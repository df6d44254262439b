#!/usr/bin/env bash
# Installs the Debian package that the workflow made into a scratch root with dpkg,
# then runs the installed korva on a copy of the example board, checks the installed
# manual page and verifies the shipped systemd units against the installed files.
#   .ci/deb-check.sh [BUILD_DIRECTORY]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)

fail() {
  echo "deb-check: FAIL: $*"
  exit 1
}

shopt -s nullglob
packages=("$build"/korva_*.deb)
test ${#packages[@]} -eq 1 || fail "expected one korva_*.deb in the build directory, found ${#packages[@]}"
deb=${packages[0]}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
test "$(dpkg-deb -f "$deb" Package)" = korva || fail "the package is not named korva"
test "$(dpkg-deb -f "$deb" Version)" = "$version" || fail "the package version is not $version"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no shared-library dependencies recorded"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# The host, whose libraries the installed binary runs with, must satisfy the recorded
# dependencies; the scratch root has no libc6 of its own, so dpkg is told to go on.
apt-get -s install "$deb" >"$work/apt.out" 2>&1 && grep -q '^Conf korva ' "$work/apt.out" ||
  { cat "$work/apt.out"; fail "the host cannot satisfy the package's dependencies"; }
dpkg --root="$root" --log=/dev/null --force-depends --force-not-root -i "$deb" \
  >"$work/dpkg.out" 2>&1 || { cat "$work/dpkg.out"; fail "dpkg could not install the package"; }
dpkg --root="$root" -s korva | grep -qx 'Status: install ok installed' || fail "dpkg did not install korva"
for file in /usr/bin/korva /usr/share/man/man1/korva.1.gz /usr/share/doc/korva/README.md \
  /usr/share/doc/korva/copyright /usr/share/doc/korva/example/KORVA.CTL \
  /usr/share/doc/korva/contrib/korva.service /usr/share/doc/korva/contrib/korva.timer; do
  dpkg --root="$root" -L korva | grep -qx "$file" || fail "the package does not install $file"
done

# The installed korva on the example board, with a call log for today.
board="$work/board"
mkdir -p "$board/graphs" "$board/logs"
cp "$root/usr/share/doc/korva/example/KORVA.CTL" "$board/"
"$build/make_call_log" --bytes 200000 --today-share 25 --seed 7 >"$board/logs/gt.log" 2>/dev/null
status=0
(cd "$board" && "$root/usr/bin/korva" >"$work/console.out") || status=$?
test "$status" -eq 0 || fail "the installed korva ended with exit status $status"
graph="$board/graphs/GRAPH.TXT"
test "$(tr -cd '\n' <"$graph" | wc -c)" -eq 19 || fail "GRAPH.TXT has not 19 lines"
test "$(tr -cd '\n' <"$board/graphs/GRAPH.CBS" | wc -c)" -eq 22 || fail "GRAPH.CBS has not 22 lines"
tail -c "$(stat -c %s "$graph")" "$work/console.out" | cmp -s - "$graph" ||
  fail "the console does not end with the graph"
echo "deb-check: $(basename "$deb") installs, and its korva draws the example board"

bash tests/docs/man_page_test.sh "$root/usr/share/man/man1/korva.1.gz"

# The systemd units as shipped, with ExecStart pointed at the installed binary and
# the manual page looked up in the scratch root.
if ! command -v systemd-analyze >/dev/null; then
  echo "deb-check: SKIP: systemd-analyze is not installed; the systemd units were not verified"
  exit 0
fi
units="$work/units"
mkdir "$units"
for unit in korva.service korva.timer; do
  sed "s|=/usr/bin/korva|=$root/usr/bin/korva|" "$root/usr/share/doc/korva/contrib/$unit" \
    >"$units/$unit"
done
MANPATH="$root/usr/share/man" systemd-analyze verify "$units/korva.service" "$units/korva.timer" \
  >"$work/verify.out" 2>&1 || { cat "$work/verify.out"; fail "systemd-analyze verify failed"; }
test ! -s "$work/verify.out" || { cat "$work/verify.out"; fail "systemd-analyze verify warned"; }
echo "deb-check: systemd-analyze verify accepts korva.service and korva.timer"
