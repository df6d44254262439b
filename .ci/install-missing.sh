# Sourced by the CI scripts: installs those of the named Debian packages that are not
# installed yet, updating the package lists once per CI run at most.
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
