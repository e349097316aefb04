#!/usr/bin/env bash
# The README's picture of reduced flashing is what the program makes now: the strip tool writes it
# again into a scratch folder and the bytes must equal the committed file.
#   strip_is_current.sh STRIP_TOOL REPO
set -euo pipefail
tool=$1
repo=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$tool" "$scratch/strip.png" "$repo/data"
if ! cmp -s "$scratch/strip.png" "$repo/docs/images/flashing-strip.png"; then
  echo "docs/images/flashing-strip.png is not what the program makes now;" \
       "remake it with: cmake --build build --target flashing_strip_image" >&2
  exit 1
fi
echo "docs/images/flashing-strip.png is current"
