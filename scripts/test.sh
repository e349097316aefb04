#!/usr/bin/env bash
# Builds everything and runs every test, on a fresh Debian 12 machine as on a developer's.
# Installs what is missing (Debian packages listed in scripts/deps/*.txt; npm packages where a
# stage needs them), configures and builds the default preset, runs its CTest suite, then runs
# each further stage in scripts/stages/ in order (other builds: debug, sanitizers, web, aarch64,
# fuzzing). Stops at the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/install-npm-deps.sh  # playwright-core for the browser tests of every build

jobs=$(nproc)
cmake --preset ci
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"

for stage in scripts/stages/*.sh; do
  [ -e "$stage" ] || continue
  echo "=== stage $(basename "$stage")"
  bash "$stage"
done
echo "=== all tests passed"
