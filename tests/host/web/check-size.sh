#!/usr/bin/env bash
# The page's code (intro.js and intro.wasm, which the page and its worker share: the player, the
# record store, and the show with both pictures inside; the page's scripts) must stay under LIMIT
# bytes after gzip -9.
#   check-size.sh SITE_DIR LIMIT
set -euo pipefail
site=$1 limit=$2
total=0
for f in intro.js intro.wasm page.js flashing.js links.js site-cache.js store.js driver.js preview.js controls.js worker.js; do
  [ -f "$site/$f" ] || { echo "error: $site/$f is missing" >&2; exit 1; }
  n=$(gzip -9c "$site/$f" | wc -c)
  echo "$f: $(wc -c < "$site/$f") bytes, $n gzipped"
  total=$((total + n))
done
echo "total gzipped: $total bytes (limit $limit)"
[ "$total" -lt "$limit" ] || { echo "error: the page is $total bytes gzipped, over $limit" >&2; exit 1; }
