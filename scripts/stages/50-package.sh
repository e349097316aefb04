#!/usr/bin/env bash
# The Debian package as the README's one command makes it (`cmake --workflow --preset deb`:
# a release build of its own in build-deb/ with Debian's hardening flags, then CPack), checked
# as the default suite checks the package of its own build: its fields and files, unpacked and
# run from another folder (the capture equal to the build's in build/, which scripts/test.sh
# builds first), installed into and removed from a scratch root with dpkg, and lintian.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --workflow --preset deb
for check in contents install lintian; do
  echo "--- package check: $check"
  bash tests/install/package_test.sh "$check" build-deb "$PWD/build"
done
