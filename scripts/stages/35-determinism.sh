#!/usr/bin/env bash
# The same show from four builds: release (build/, made by the default test run), debug, the
# sanitizer build and the build with the software 64-bit-significand arithmetic. Their full
# captures must be byte-identical.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)
# preset:build-directory pairs; the first is the reference. DETERMINISM_BUILDS overrides them
# (for example to keep a developer's own directories).
builds=${DETERMINISM_BUILDS:-"ci:build debug:build-debug sanitize:build-sanitize soft-extended:build-soft"}
reference=""
for entry in $builds; do
  preset=${entry%%:*}
  dir=${entry#*:}
  # Brought up to date; a no-op where an earlier stage has just built it.
  cmake --preset "$preset" -B "$dir" >/dev/null
  cmake --build "$dir" -j "$jobs" --target intro >/dev/null
  sum=$("$dir/intro" --capture - | sha256sum | cut -d' ' -f1)
  printf '%-14s %-28s %s\n' "$preset" "$dir" "$sum"
  if [ -z "$reference" ]; then
    reference=$sum
  elif [ "$sum" != "$reference" ]; then
    echo "the capture of the $preset build ($dir) differs from the first build's" >&2
    exit 1
  fi
done
echo "determinism: all captures identical"
