#!/usr/bin/env bash
# Builds the program and plays the show, on a fresh Debian 12 machine as on a developer's.
# Installs what the program needs, configures and builds the default preset, then runs
# build/intro with the arguments given (none: the show in a window; with no display it records
# the show to a video file instead and says where).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh core desktop export
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target intro
exec ./build/intro "$@"
