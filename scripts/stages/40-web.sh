#!/usr/bin/env bash
# The web edition: builds the `web` preset (Emscripten) into build-web/site, runs its CTest suite
# (the core's tests in WebAssembly under node, the whole show's records against the native
# build's, the page's size), then the browser tests (playwright-core driving Debian's chromium
# against the site served on 127.0.0.1). Expects the native build in build/ (scripts/test.sh
# builds it first): its program makes the site's preview picture and its capture is compared.
set -euo pipefail
cd "$(dirname "$0")/../.."
export NODE_PATH=/usr/share/nodejs  # emcc's optimised links look for their node modules here
jobs=$(nproc)

bash scripts/install-deps.sh web  # Emscripten, Chromium, and LZ4's sources for the page
bash scripts/install-npm-deps.sh
cmake --preset web
cmake --build --preset web -j "$jobs"
ctest --preset web -j "$jobs"
INTRO_WEB_SITE="$PWD/build-web/site" INTRO_NATIVE_BUILD="$PWD/build" node --test tests/host/web/
