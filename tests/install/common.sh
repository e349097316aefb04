# Shared by the install and package tests: failing and skipping with a reason, the tools a test
# needs, scratch folders, and the hash of a whole capture (never the 274 MB stream itself).
set -euo pipefail

kSkip=77  # CTest's SKIP_RETURN_CODE for these tests

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

skip() {
  echo "SKIPPED: $*"
  exit "$kSkip"
}

# Skips the test when a tool it needs is missing, naming the tool and the Debian package.
need() {
  local tool=$1 package=$2
  command -v "$tool" > /dev/null || skip "$tool is not installed (Debian package $package)"
}

# A scratch folder that goes away when the test ends, however it ends.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/intro-install-test-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The SHA-256 of `PROGRAM --capture -` run in FOLDER with the further arguments given. What the
# program writes on standard error is kept in $scratch/capture.stderr (and shown when it fails).
capture_hash() {
  local program=$1 folder=$2
  shift 2
  local hash
  hash=$(cd "$folder" && "$program" --capture - "$@" 2> "$scratch/capture.stderr" | sha256sum) ||
    { cat "$scratch/capture.stderr" >&2; fail "$program --capture - failed in $folder"; }
  echo "${hash%% *}"
}

# Fails unless the last capture wrote nothing on standard error.
expect_no_warning() {
  if [ -s "$scratch/capture.stderr" ]; then
    cat "$scratch/capture.stderr" >&2
    fail "$1 printed the warnings above"
  fi
}

# The capture of the build's own program, run in its build folder with the data beside it.
reference_hash() {
  local hash
  hash=$(capture_hash "$1/intro" "$1")
  expect_no_warning "the build's program"
  echo "$hash"
}
