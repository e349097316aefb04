#!/usr/bin/env bash
# The web archive holds the whole site and nothing else: one folder, every file of the site in it
# byte for byte, the page and its service worker among them.
#   check-archive.sh ARCHIVE.zip SITE_DIR
set -euo pipefail
archive=$1 site=$2
command -v unzip > /dev/null || { echo "SKIPPED: unzip is not installed (Debian package unzip)"; exit 77; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/intro-web-archive-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
unzip -q "$archive" -d "$scratch"
top=$(ls -A "$scratch")
[ "$(wc -l <<< "$top")" -eq 1 ] || { echo "error: the archive has more than one top folder: $top" >&2; exit 1; }
for f in index.html page.js links.js site-cache.js store.js driver.js preview.js controls.js worker.js preview.png intro.js intro.wasm manifest.webmanifest service-worker.js font.fnt off.sin; do
  [ -f "$scratch/$top/$f" ] || { echo "error: the archive has no $top/$f" >&2; exit 1; }
done
diff -r "$site" "$scratch/$top" || { echo "error: the archive and $site differ" >&2; exit 1; }
echo "$archive: $(find "$scratch/$top" -type f | wc -l) files in $top/, the same as $site"
