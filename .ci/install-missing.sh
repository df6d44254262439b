# Sourced by the CI scripts (from the top of the checkout): installs those of the named
# Debian packages that are not installed yet, updating the package lists once per CI
# run at most, and names what each stage needs; and reads the README's set-up, which
# .ci/packages.txt must match.
install_missing() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing ${missing[*]}"
  if [ -z "${KORVA_APT_UPDATED:-}" ]; then
    apt-get update -qq || return
    export KORVA_APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What a stage script needs, called once before the stage does anything: installed
# when missing. With KORVA_CI_LIST_PACKAGES set, the script only names them, one a
# line, and ends here: .ci/run installs every stage's packages up front, one apt-get
# at a time, before the stages run side by side.
stage_needs() {
  if [ -n "${KORVA_CI_LIST_PACKAGES:-}" ]; then
    printf '%s\n' "$@"
    exit 0
  fi
  install_missing "$@"
}

# The same for a stage that builds korva on this machine: the README's set-up, then
# PACKAGES.
builds_and_needs() {
  local readme_set
  mapfile -t readme_set < <(listed_packages)
  stage_needs "${readme_set[@]}" "$@"
}

# The packages of .ci/packages.txt, one a line, without its comments.
listed_packages() {
  sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' .ci/packages.txt
}

# The lines of the README's fenced block that follows the line <!-- bare-root:NAME -->,
# exactly as the README prints them.
readme_block() {
  awk -v marker="<!-- bare-root:$1 -->" '
    $0 == marker { found = 1; next }
    found == 1 && /^```/ { found = 2; next }
    found == 2 && /^```/ { exit }
    found == 2 { print }' README.md
}

# Fails, showing both, unless the README's one install line names exactly the listed
# packages in their order.
check_readme_install_line() {
  local line expected
  line=$(readme_block setup | grep '^apt-get install ' || true)
  expected="apt-get install -y --no-install-recommends $(listed_packages | paste -sd ' ')"
  [ "$line" != "$expected" ] || return 0
  echo "The README's install line and .ci/packages.txt differ:"
  echo "  README:            ${line:-(no install line after <!-- bare-root:setup -->)}"
  echo "  .ci/packages.txt:  $expected"
  return 1
}
