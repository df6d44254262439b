# Sourced by the shell tests: a missing tool skips the test (ctest's code 77), except
# under CI, which installs every tool and so must fail instead.
skip() {
  echo "SKIP: $*"
  if [ "${CI:-}" = true ]; then exit 1; fi
  exit 77
}
