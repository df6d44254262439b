#!/usr/bin/env bash
# Checks the Debian package that the workflow made: lintian finds no error or warning;
# a second build of the same commit in another folder gives the same bytes; the host
# holds what it depends on, whether or not korva is installed here; dpkg installs it
# into a scratch root, where its postinst makes the units' user and the installed korva
# and korva-event draw a copy of the example board; the installed manual pages render;
# systemd-analyze verify accepts the installed units and rates the service's sandbox
# below 5; the service runs at the lowest CPU and disk priority; the binary carries
# the hardening; and removing the package keeps a board's
# enabled timer, purging it removes the timer's link.
#   .ci/deb-check.sh [BUILD_DIRECTORY]     (default: build, where the package is
#                                          made first when there is none)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${KORVA_CI_JOBS:-$(nproc)}

source .ci/install-missing.sh
builds_and_needs lintian devscripts binutils
# Alone on a fresh clone, the package is made as the README's test command makes it,
# without running the tests.
if [ $# -eq 0 ] && ! compgen -G 'build/korva_*.deb' >/dev/null; then
  cmake --preset default
  cmake --build --preset default -j "$jobs"
  cpack --preset default
fi
build=$(cd "${1:-build}" && pwd)

fail() {
  echo "deb-check: FAIL: $*"
  exit 1
}

shopt -s nullglob
packages=("$build"/korva_*.deb)
test ${#packages[@]} -eq 1 || fail "expected one korva_*.deb in the build directory, found ${#packages[@]}"
deb=${packages[0]}
cache_value() {
  sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}
version=$(cache_value CMAKE_PROJECT_VERSION)-$(cache_value KORVA_DEBIAN_REVISION)
test "$(dpkg-deb -f "$deb" Package)" = korva || fail "the package is not named korva"
test "$(dpkg-deb -f "$deb" Version)" = "$version" || fail "the package version is not $version"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A dynamically linked korva depends on the C library it was linked with; a static PIE
# (cmake/hardening.cmake) needs no shared library, so the package depends on none.
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/bin/korva >"$work/korva.elf"
elf_program_headers=$(readelf -lW "$work/korva.elf")
if grep -q 'Requesting program interpreter' <<<"$elf_program_headers"; then
  static_pie=false
  dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no shared-library dependencies recorded"
else
  static_pie=true
  elf_needed=$(readelf -dW "$work/korva.elf")
  ! grep -q '(NEEDED)' <<<"$elf_needed" || fail "korva has no loader but needs shared libraries"
  ! dpkg-deb -f "$deb" Depends | grep -q 'libc6' ||
    fail "the package of a static korva depends on the C library"
  echo "deb-check: korva is a static PIE ($(stat -c %s "$work/korva.elf") bytes): no shared library, no dependency on one"
fi

# lintian as Debian's archive runs it, every tag shown; what it may still say at
# info or pedantic level is listed in packaging/lintian-tags.md.
lintian --fail-on error,warning --display-info --pedantic "$deb" >"$work/lintian.out" 2>&1 ||
  { cat "$work/lintian.out"; fail "lintian reports errors or warnings"; }
echo "deb-check: lintian --fail-on error,warning passes; it says:"
sed 's/^/  /' "$work/lintian.out"

# The same commit built again in another folder gives the same package, byte for byte.
repro="$work/repro"
cmake -S . -B "$repro" -DKORVA_BUILD_TESTS=OFF \
  -DKORVA_PACKAGE_MAINTAINER="$(cache_value KORVA_PACKAGE_MAINTAINER)" \
  -DKORVA_DEBIAN_REVISION="$(cache_value KORVA_DEBIAN_REVISION)" >"$work/repro.out" 2>&1 &&
  cmake --build "$repro" -j "$jobs" --target korva >>"$work/repro.out" 2>&1 &&
  (cd "$repro" && cpack -G DEB) >>"$work/repro.out" 2>&1 ||
  { cat "$work/repro.out"; fail "the second build of the package failed"; }
cmp "$deb" "$repro/$(basename "$deb")" ||
  fail "two builds of one commit give different packages (diffoscope tells where)"
echo "deb-check: a second build in another folder gives the same $(basename "$deb")"

# The maintainer scripts, as Debian wants them: executable, and POSIX shell.
dpkg-deb --ctrl-tarfile "$deb" | tar -tvf - >"$work/control.list"
for script in postinst prerm postrm; do
  grep -Eq "^-rwxr-xr-x .* \./$script\$" "$work/control.list" ||
    { cat "$work/control.list"; fail "the package has no executable $script"; }
done
dpkg-deb -e "$deb" "$work/control"
checkbashisms "$work/control/postinst" "$work/control/prerm" "$work/control/postrm" ||
  fail "checkbashisms finds shell that is not POSIX in the maintainer scripts"

# The maintainer scripts run on this host with DPKG_ROOT set to the scratch root, as
# it has no shell to run them in; the postinst makes the units' user in its /etc.
export DPKG_FORCE=script-chrootless
root="$work/root"
mkdir -p "$root/etc"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# The host, whose libraries the installed binary runs with, must hold what the package
# depends on already; the scratch root has no libc6 of its own, so dpkg is told to go
# on. apt plans the installation without doing it (a reinstallation where korva is
# installed already; no lock is taken, since nothing changes): the plan must configure
# korva and install or remove nothing else.
apt-get -s -o Debug::NoLocking=1 install --reinstall "$deb" >"$work/apt.out" 2>&1 &&
  grep -q '^Conf korva ' "$work/apt.out" ||
  { cat "$work/apt.out"; fail "apt cannot install the package on this host"; }
others=$(grep -E '^(Inst|Remv|Purg|Conf) ' "$work/apt.out" | grep -Ev '^(Inst|Conf) korva ' || true)
test -z "$others" ||
  { cat "$work/apt.out"; fail "the host lacks what the package depends on:"$'\n'"$others"; }
dpkg --root="$root" --log=/dev/null --force-depends --force-not-root -i "$deb" \
  >"$work/dpkg.out" 2>&1 || { cat "$work/dpkg.out"; fail "dpkg could not install the package"; }
dpkg --root="$root" -s korva | grep -qx 'Status: install ok installed' || fail "dpkg did not install korva"
for file in /usr/bin/korva /usr/bin/korva-event /usr/share/man/man1/korva.1.gz \
  /usr/share/man/man1/korva-event.1.gz /usr/share/doc/korva/README.md \
  /usr/share/doc/korva/copyright /usr/share/doc/korva/changelog.Debian.gz \
  /usr/share/doc/korva/example/KORVA.CTL /usr/lib/systemd/system/korva@.service \
  /usr/lib/systemd/system/korva@.timer /usr/lib/sysusers.d/korva.conf \
  /usr/share/doc/korva/README.Debian /usr/share/doc/korva/NEWS.Debian.gz; do
  dpkg --root="$root" -L korva | grep -qx "$file" || fail "the package does not install $file"
done
# The user korva@.service runs as: made by the postinst where systemd-sysusers is
# installed, a system user without a login shell.
if command -v systemd-sysusers >/dev/null; then
  bbs=$(grep '^bbs:' "$root/etc/passwd") || fail "the postinst made no user bbs"
  IFS=: read -r _ _ bbs_uid _ _ _ bbs_shell <<<"$bbs"
  test "$bbs_uid" -lt 1000 && test "$bbs_shell" = /usr/sbin/nologin ||
    fail "bbs is no system user without a login shell: $bbs"
  echo "deb-check: the postinst made the system user bbs ($bbs)"
else
  echo "deb-check: SKIP: systemd-sysusers is not installed; the user bbs was not checked"
fi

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

# korva-event, found on PATH as a board's event would find it, and korva through it.
rm "$graph"
(PATH="$root/usr/bin:$PATH" && cd "$work" && korva-event "$board") >"$work/event.out" 2>&1 ||
  { cat "$work/event.out"; fail "the installed korva-event failed"; }
test ! -s "$work/event.out" || { cat "$work/event.out"; fail "korva-event printed something"; }
test -s "$graph" || fail "the installed korva-event drew no graph"
echo "deb-check: the installed korva-event, found on PATH, draws the example board"

bash tests/docs/man_page_test.sh "$root/usr/share/man/man1/korva.1.gz" "$root/usr/bin/korva"
bash tests/docs/man_page_test.sh "$root/usr/share/man/man1/korva-event.1.gz"

# The hardening of the installed binary, in the ELF headers themselves and as
# hardening-check (devscripts) reads it.
elf="$root/usr/bin/korva"
# Each listing is read whole before it is searched: grep -q leaving early would end
# readelf by SIGPIPE, which pipefail takes for a failed check.
elf_header=$(readelf -h "$elf")
elf_segments=$(readelf -lW "$elf")
elf_dynamic=$(readelf -dW "$elf")
elf_symbols=$(readelf --dyn-syms -W "$elf")
elf_sections=$(readelf -SW "$elf")
grep -Eq 'Type: +DYN' <<<"$elf_header" || fail "korva is not a position-independent executable"
grep -q GNU_RELRO <<<"$elf_segments" || fail "korva has no RELRO segment"
grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$elf_dynamic" || fail "korva is not bound now"
! grep -Eq ' \.comment | \.symtab ' <<<"$elf_sections" || fail "korva is not stripped"
hardening-check "$elf" >"$work/hardening.out" 2>&1 || true
features=('Read-only relocations' 'Immediate binding')
if $static_pie; then
  # hardening-check takes a static PIE, which has no loader and, stripped, no symbols,
  # for a shared library without a stack protector: the ELF headers tell the PIE, and
  # the unstripped build and korva's compile lines the stack protector.
  grep -Eq '\(FLAGS_1\).*PIE' <<<"$elf_dynamic" || fail "korva is not a position-independent executable"
  grep -q -- '-fstack-protector-strong' "$build/CMakeFiles/korva_core.dir/flags.make" ||
    fail "korva is not compiled with -fstack-protector-strong"
  build_symbols=$(readelf -sW "$build/korva")
  grep -q __stack_chk_fail <<<"$build_symbols" || fail "korva has no stack protector"
else
  grep -q __stack_chk_fail <<<"$elf_symbols" || fail "korva has no stack protector"
  features+=('Position Independent Executable' 'Stack protected')
fi
for feature in "${features[@]}"; do
  grep -q "^ $feature: yes" "$work/hardening.out" || { cat "$work/hardening.out"; fail "hardening-check: $feature"; }
done
# Fortifying replaces a C library call with a checked one only where the compiler knows
# the buffer's size but not the length; korva's calls have either both or neither, so
# hardening-check may find no checked call (and sees no call at all in a static PIE,
# which imports none). Then the flags must still be in korva's compile lines, and the
# same compiler must fortify such a call.
if grep -q '^ Fortify Source functions: yes' "$work/hardening.out"; then
  echo "deb-check: hardening-check finds fortified calls in korva"
else
  grep -q -- '-D_FORTIFY_SOURCE=2' "$build/CMakeFiles/korva_core.dir/flags.make" ||
    fail "korva is not compiled with -D_FORTIFY_SOURCE=2"
  printf '#include <unistd.h>\nint main(int argc, char**) { char b[8]; return read(0, b, argc); }\n' \
    >"$work/probe.cpp"
  "$(cache_value CMAKE_CXX_COMPILER)" -O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 \
    "$work/probe.cpp" -o "$work/probe"
  probe_symbols=$(readelf --dyn-syms -W "$work/probe")
  grep -q __read_chk <<<"$probe_symbols" || fail "the compiler does not fortify"
  echo "deb-check: korva is compiled with -D_FORTIFY_SOURCE=2, which the compiler honours;" \
    "none of korva's calls needs a checked form ($(grep '^ Fortify' "$work/hardening.out" | sed 's/^ *//'))"
fi
echo "deb-check: korva is PIE, RELRO, bound now, stack-protected and stripped"

# The service is a background job, as man-db's is: nice 19 and the idle I/O class,
# each set once, so no later line of the unit undoes it.
installed_service="$root/usr/lib/systemd/system/korva@.service"
test "$(grep -E '^Nice=' "$installed_service")" = Nice=19 ||
  fail "korva@.service does not run at Nice=19"
test "$(grep -E '^IOSchedulingClass=' "$installed_service")" = IOSchedulingClass=idle ||
  fail "korva@.service does not run in the I/O scheduling class idle"
echo "deb-check: korva@.service runs at Nice=19 and in the I/O scheduling class idle"

# The systemd units as installed, with ExecStart pointed at the installed binary and
# the manual page looked up in the scratch root: the templates, and the instance for
# /srv/bbs/board.
if ! command -v systemd-analyze >/dev/null; then
  echo "deb-check: SKIP: systemd-analyze is not installed; the systemd units were not verified"
else
  units="$work/units"
  mkdir "$units"
  instance=$(systemd-escape --path /srv/bbs/board)
  test "$instance" = srv-bbs-board || fail "systemd-escape --path /srv/bbs/board gives $instance"
  for unit in korva@.service korva@.timer; do
    sed "s|=/usr/bin/korva|=$root/usr/bin/korva|" "$root/usr/lib/systemd/system/$unit" >"$units/$unit"
    cp "$units/$unit" "$units/${unit/@/@$instance}"
  done
  MANPATH="$root/usr/share/man" systemd-analyze verify "$units"/* >"$work/verify.out" 2>&1 ||
    { cat "$work/verify.out"; fail "systemd-analyze verify failed"; }
  test ! -s "$work/verify.out" || { cat "$work/verify.out"; fail "systemd-analyze verify warned"; }
  echo "deb-check: systemd-analyze verify accepts korva@.service, korva@.timer and their instance $instance"

  # The service's sandbox, as systemd rates it (0 is the most shut in, 10 the most
  # exposed): below 5.
  service="$units/korva@$instance.service"
  systemd-analyze security --offline=true --threshold=49 "$service" >"$work/security.out" 2>&1 ||
    { cat "$work/security.out"; fail "systemd-analyze security rates korva@.service 5 or more"; }
  echo "deb-check: $(grep -o 'Overall exposure level.*' "$work/security.out")"
  # korva's reason line reaches the journal at priority err. A board folder that is
  # missing must fail at WorkingDirectory= (step CHDIR, which points at the folder):
  # every path setting that names the folder (%f) must let it be missing ("-"), or
  # the unit fails earlier, at step NAMESPACE.
  grep -qx 'SyslogLevel=err' "$service" || fail "korva@.service does not log at priority err"
  grep -qx 'ReadWritePaths=-%f' "$service" || fail "korva@.service may not write the board folder"
  while IFS='=' read -r key value; do
    read -ra entries <<<"$value"
    for entry in "${entries[@]}"; do
      case $entry in
        -*) ;;
        *%f*) fail "$key= of korva@.service needs the board folder to exist: $entry" ;;
      esac
    done
  done < <(grep -E '^[A-Za-z]*Paths=' "$service")
  echo "deb-check: korva@.service logs at priority err, and only its WorkingDirectory= needs the board folder"
fi

# Removing the package keeps a board's enabled timer (the link, dangling, is the
# administrator's), and purging it removes the link; a link to an administrator's
# own copy of the unit in /etc stays. The link is made as systemctl enable makes it.
wants="$root/etc/systemd/system/timers.target.wants"
timer_link="$wants/korva@srv-bbs-board.timer"
if command -v systemctl >/dev/null; then
  systemctl --root="$root" --quiet enable korva@srv-bbs-board.timer 2>/dev/null
else
  mkdir -p "$wants" && ln -s /usr/lib/systemd/system/korva@.timer "$timer_link"
fi
test "$(readlink "$timer_link")" = /usr/lib/systemd/system/korva@.timer ||
  fail "enabling korva@srv-bbs-board.timer made no link to the installed template"
ln -s /etc/systemd/system/korva@.timer "$wants/korva@own-board.timer"
dpkg --root="$root" --log=/dev/null --force-depends --force-not-root -r korva >"$work/dpkg.out" 2>&1 ||
  { cat "$work/dpkg.out"; fail "dpkg could not remove the package"; }
test ! -e "$root/usr/bin/korva" || fail "the removed package left /usr/bin/korva"
test -L "$timer_link" || fail "removing the package removed the link of an enabled timer"
dpkg --root="$root" --log=/dev/null --force-depends --force-not-root --purge korva >"$work/dpkg.out" 2>&1 ||
  { cat "$work/dpkg.out"; fail "dpkg could not purge the package"; }
test ! -L "$timer_link" || fail "purging the package left the link $timer_link"
test -L "$wants/korva@own-board.timer" || fail "purging the package removed a link to a unit of /etc"
left=$(find "$root/usr" ! -type d 2>/dev/null || true)
test -z "$left" || fail "the purged package left files: $left"
echo "deb-check: removing the package keeps a board's enabled timer, purging it removes the link"
