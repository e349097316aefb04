#!/usr/bin/env bash
# The aarch64 edition: cross-builds the `aarch64` preset with Debian's g++-aarch64-linux-gnu, runs
# its CTest suite under qemu-user, and compares every record of its whole show with the native
# build's (build/, built first by scripts/test.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)

cmake --preset aarch64
cmake --build --preset aarch64 -j "$jobs"
ctest --preset aarch64 -j "$jobs"
bash tests/support/compare-captures.sh build data aarch64 \
  "qemu-aarch64 -L /usr/aarch64-linux-gnu build-aarch64/intro --capture - --data data | build/record_hashes"
