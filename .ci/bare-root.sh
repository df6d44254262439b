#!/usr/bin/env bash
# The README's "Try it" on a bare machine: makes a minimal Debian root from this
# machine's own package sources, puts a copy of the checkout in it, and runs there,
# as root with no locale, terminal or tool beyond the minimal ones, the README's
# set-up lines and both its commands exactly as the README prints them (the clone
# line clones that copy). Then the package: install it, run it, read its manual
# page, remove it; with systemd, install it again and find the units' user made,
# enable a board's timer, remove and purge the package and find nothing of it left,
# the timer's link included. Any failing line fails.
# Everything lives in a scratch folder and a mount namespace of its own, both gone on
# every way out.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS

source .ci/install-missing.sh
stage_needs mmdebstrap git

fail() {
  echo "bare-root: FAIL: $*"
  exit 1
}

setup=$(readme_block setup)
main_job=$(readme_block main-job)
tests=$(readme_block tests)
[ -n "$setup" ] && [ -n "$main_job" ] && [ -n "$tests" ] ||
  fail "the README lacks a block after <!-- bare-root:setup -->, :main-job or :tests"
# The one word the operator replaces in the clone line.
grep -q 'REPOSITORY-ADDRESS' <<<"$setup" || fail "the README's set-up has no REPOSITORY-ADDRESS"

# The sources apt reads here, each as mmdebstrap takes them (one-line or deb822 files).
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] && grep -qv '^[[:space:]]*\(#\|$\)' "$file" && sources+=("$file")
done
[ ${#sources[@]} -gt 0 ] || fail "this machine has no apt sources"
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$suite" ] || fail "/etc/os-release names no release"

scratch=$(mktemp -d)
root="$scratch/root"
# The mounts exist only in the private namespace below, so removing the root can never
# reach this machine's /dev; --one-file-system guards it once more.
trap 'rm -rf --one-file-system "$scratch"' EXIT
trap 'echo "bare-root: interrupted"; exit 1' INT TERM HUP

step_started=$SECONDS
echo "bare-root: making a minbase $suite root from ${sources[*]}"
mmdebstrap --variant=minbase --quiet "$suite" "$root" "${sources[@]}" ||
  fail "mmdebstrap could not make the root"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
echo "bare-root: root made in $((SECONDS - step_started)) s"

# The checkout's tracked files as they stand in the work tree (so no build folders),
# committed into a repository of their own for the clone line to clone.
source_copy=/srv/korva-source
mkdir -p "$root$source_copy"
while IFS= read -r -d '' file; do
  if [ -e "$file" ] || [ -L "$file" ]; then printf '%s\0' "$file"; fi
done < <(git ls-files -z --cached) | tar --null -T - -cf - | tar -C "$root$source_copy" -xf -
copy_git=(git -C "$root$source_copy" -c core.autocrlf=false -c user.name=CI -c user.email=ci@localhost)
"${copy_git[@]}" init -q
"${copy_git[@]}" add -A
"${copy_git[@]}" commit -q -m "The checkout"

# The steps the root runs: each README line, and each package check, as one command
# line of one shell (so the clone line's cd holds for the lines after it), stopping at
# the first that fails.
steps="$root/root/bare-root-steps.sh"
{
  cat <<'START'
step() {
  printf '\n+ %s\n' "$1"
  eval "$1" || { echo "bare-root: FAIL: $1"; exit 1; }
}
cd /root
START
  while IFS= read -r line; do
    printf 'step %q\n' "${line//REPOSITORY-ADDRESS/$source_copy}"
  done <<<"$setup"$'\n'"$main_job"$'\n'"$tests"
  cat <<'PACKAGE'
step 'apt-get install -y ./build/korva_*.deb'
step 'test -x /usr/bin/korva'
# korva --version prints the version without the package's Debian revision.
step 'test "$(korva --version)" = "korva $(dpkg-query -W -f="\${source:Upstream-Version}" korva)"'
step 'man -P cat korva | grep -q "^KORVA(1)"'
# Without systemd no unit can run, and no user is made for them.
step '! getent passwd bbs'
step 'apt-get remove -y korva'
step 'test ! -e /usr/bin/korva'
# With systemd, as on a board's machine: the user of korva@.service is made, and a
# board's timer enabled as README.Debian says (systemctl in a chroot only links).
step 'apt-get install -y --no-install-recommends systemd'
step 'apt-get install -y ./build/korva_*.deb'
step 'getent passwd bbs | grep -q ":/usr/sbin/nologin$"'
step 'test "$(runuser -u bbs -- korva --version)" = "$(korva --version)"'
step 'systemctl enable korva@$(systemd-escape --path /srv/bbs/board).timer'
step 'test -L /etc/systemd/system/timers.target.wants/korva@srv-bbs-board.timer'
# Removing keeps the enabled timer's link; purging removes it, but not the user.
step 'apt-get remove -y korva'
step 'test -L /etc/systemd/system/timers.target.wants/korva@srv-bbs-board.timer'
step 'apt-get purge -y korva'
step 'test -z "$(find /etc/systemd -name "korva@*")"'
step 'getent passwd bbs >/dev/null'
# dpkg --purge of an installed package, in one go.
step 'apt-get install -y ./build/korva_*.deb'
step 'systemctl enable korva@srv-bbs-board.timer'
step 'dpkg --purge korva'
step 'test -z "$(find /etc/systemd -name "korva@*")"'
step 'test -z "$(dpkg -L korva 2>/dev/null)"'
step 'test ! -e /usr/bin/korva && test ! -e /usr/share/doc/korva && test ! -e /usr/share/man/man1/korva.1.gz'
PACKAGE
} >"$steps"

# A private mount namespace: /proc, this machine's /dev (with its terminals) and a
# tmpfs on /dev/shm, unmounted when the steps end, and gone with the namespace in any
# case. CI=true makes the shell tests fail for a missing tool instead of skipping, so
# a package the README forgets fails here. The builds start as many compilers at once
# as CMAKE_BUILD_PARALLEL_LEVEL says where CI sets it (.ci/run gives each stage its
# share of the cores); the README's lines run as they stand.
step_started=$SECONDS
status=0
unshare --mount --propagation private bash -euc '
  root=$1
  trap "umount -R \"\$root/dev\" \"\$root/proc\" 2>/dev/null || true" EXIT
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
  env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root CI=true \
    ${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL=$CMAKE_BUILD_PARALLEL_LEVEL} \
    chroot "$root" /bin/bash /root/bare-root-steps.sh </dev/null
' _ "$root" || status=$?
test "$status" -eq 0 || fail "a step in the bare root failed (exit status $status)"
echo "bare-root: the README's set-up, main job and tests, and the package, pass in" \
  "$((SECONDS - step_started)) s; $((SECONDS - started)) s in all"
