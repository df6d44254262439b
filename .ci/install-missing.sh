# Sourced by the CI scripts (from the top of the checkout): installs those of the named
# Debian packages that are not installed yet, updating the package lists once per CI
# run at most; and reads the README's set-up, which .ci/packages.txt must match.
install_missing() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing ${missing[*]}"
  if [ -z "${KORVA_APT_UPDATED:-}" ]; then
    apt-get update -qq
    export KORVA_APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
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
