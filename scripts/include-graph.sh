#!/usr/bin/env bash
# Prints the folder-level include graph of the show core, one line per edge with the number of
# include lines behind it ("scenes -> display 12"), and exits with 1 when the graph has a cycle,
# naming the folders on it.
#
#   scripts/include-graph.sh [SOURCE_DIR]
#
# The core's folders are those of the list below that exist; an include of a core header from
# another core folder is an edge, an include within a folder is not.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
readonly candidates="numbers state display assets machine text scenes show"

folders=()
for f in $candidates; do
  [ -d "$root/$f" ] && folders+=("$f")
done
[ ${#folders[@]} -gt 0 ] || { echo "include-graph: no core folders under $root" >&2; exit 2; }

edges=$(
  for from in "${folders[@]}"; do
    find "$root/$from" -maxdepth 1 -type f \( -name '*.hpp' -o -name '*.cpp' \) -print0 |
      xargs -0 -r sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\)\/.*/\1/p' |
      while read -r to; do
        for f in "${folders[@]}"; do
          if [ "$to" = "$f" ] && [ "$to" != "$from" ]; then echo "$from $to"; fi
        done
      done
  done | sort | uniq -c | awk '{print $2 " -> " $3 " " $1}'
)
[ -n "$edges" ] && echo "$edges"

# tsort names the folders of a cycle on stderr and fails; a folder without edges is listed as
# its own pair so that it takes part.
pairs=$(
  for f in "${folders[@]}"; do echo "$f $f"; done
  [ -n "$edges" ] && echo "$edges" | awk '{print $1 " " $3}'
)
if ! loops=$(echo "$pairs" | tsort 2>&1 >/dev/null) || [ -n "$loops" ]; then
  echo "include-graph: the core's folders include each other in a cycle:" >&2
  echo "$loops" | awk '/contains a loop/ { if (n) print "  " line; line = ""; n = 0; next }
                       { sub(/^tsort: /, ""); line = line (n++ ? " -> " : "") $0 }
                       END { if (n) print "  " line }' >&2
  exit 1
fi
