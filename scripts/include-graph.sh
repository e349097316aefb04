#!/usr/bin/env bash
# Prints a folder-level include graph, one line per edge with the number of include lines behind
# it ("scenes -> display 12"), and exits with 1 when the graph has a cycle, naming the folders on
# it.
#
#   scripts/include-graph.sh [SOURCE_DIR]           the show core's folders
#   scripts/include-graph.sh --hosts [SOURCE_DIR]   the folders under host/
#
# The core's folders are those of the list below that exist; an include of a core header from
# another core folder is an edge, an include within a folder is not. The hosts' folders are those
# under host/ that the rules below name, and an edge is an include of "host/FOLDER/..." from
# another of them. With --hosts the script also fails on an include that the rules forbid, one
# line for each ("host/present/scaler.hpp: #include "host/common/options.hpp" (present/ may
# include only the core, records)"). The core's rules are checked by cmake/CheckCoreIncludes.cmake.
set -euo pipefail
hosts=0
if [ "${1:-}" = "--hosts" ]; then
  hosts=1
  shift
fi
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

# The host folders' layers, bottom to top, and what each may include besides the core and itself:
# a folder (all its headers) or one header ("common/clip.hpp"). docs/ARCHITECTURE.md's table of
# the hosts says the same and why.
readonly host_rules="
records:
present: records
player: records present
common: records present player
capture: common
check: present common
export: records present player common
desktop: records present player common
web: records present player common/clip.hpp
cli: common capture check
"

if [ $hosts = 1 ]; then
  readonly prefix=host/ what="host folders"
  candidates=$(echo "$host_rules" | sed -n 's/^\([a-z_]*\):.*/\1/p')
else
  readonly prefix="" what="core's folders"
  candidates="numbers state display assets machine text scenes show"
fi

folders=()
for f in $candidates; do
  [ -d "$root/$prefix$f" ] && folders+=("$f")
done
[ ${#folders[@]} -gt 0 ] || { echo "include-graph: no $what under $root" >&2; exit 2; }

is_folder() {
  local f
  for f in "${folders[@]}"; do [ "$1" = "$f" ] && return 0; done
  return 1
}

# Every include of another folder's header, as "FROM FILE TO HEADER" (the header without the
# prefix, "common/options.hpp").
includes=$(
  for from in "${folders[@]}"; do
    find "$root/$prefix$from" -maxdepth 1 -type f \( -name '*.hpp' -o -name '*.cpp' \) | sort |
      while read -r file; do
        sed -n "s|^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$prefix\\([a-z_]*/[^\"]*\\)\".*|\\1|p" \
          "$file" |
          while read -r header; do
            to=${header%%/*}
            if [ "$to" != "$from" ] && is_folder "$to"; then
              echo "$from ${file#"$root/"} $to $header"
            fi
          done
      done
  done
)

edges=$([ -z "$includes" ] || echo "$includes" | awk '{print $1 " " $3}' | sort | uniq -c |
  awk '{print $2 " -> " $3 " " $1}')
[ -z "$edges" ] || echo "$edges"

status=0
if [ $hosts = 1 ] && [ -n "$includes" ]; then
  forbidden=$(
    echo "$includes" | while read -r from file to header; do
      allowed=$(echo "$host_rules" | sed -n "s/^$from:\\(.*\\)/\\1/p")
      ok=0
      for a in $allowed; do
        if [ "$a" = "$to" ] || [ "$a" = "$header" ]; then ok=1; fi
      done
      if [ $ok = 0 ]; then
        below=$(echo "$allowed" | sed 's/^ *//; s/ \+/, /g')
        echo "  $file: #include \"host/$header\" ($from/ may include only the core${below:+, $below})"
      fi
    done
  )
  if [ -n "$forbidden" ]; then
    echo "include-graph: the host folders include what their layers forbid:" >&2
    echo "$forbidden" >&2
    status=1
  fi
fi

# The table of the hosts in docs/ARCHITECTURE.md says the same, in its column "May include": the
# host folders and headers named there (`host/player`, `host/common/clip.hpp`) must be the rules'.
doc=$root/docs/ARCHITECTURE.md
if [ $hosts = 1 ] && [ -f "$doc" ]; then
  differ=$(
    for from in "${folders[@]}"; do
      rule=$(echo "$host_rules" | sed -n "s/^$from:\(.*\)/\1/p" | tr ' ' '\n' | sed '/^$/d' |
        sort | paste -sd' ')
      row=$(grep -m1 "^| \`host/$from/\` |" "$doc" || true)
      if [ -z "$row" ]; then
        echo "  host/$from/ has no row"
        continue
      fi
      written=$(echo "$row" | awk -F'|' '{print $(NF-1)}' | grep -o '`host/[^`]*`' |
        sed 's/`//g; s|^host/||; s|/$||' | sort | paste -sd' ')
      if [ "$written" != "$rule" ]; then
        echo "  host/$from/: the table says the core${written:+, ${written// /, }}; the script, the core${rule:+, ${rule// /, }}"
      fi
    done
  )
  if [ -n "$differ" ]; then
    echo "include-graph: docs/ARCHITECTURE.md's table of the hosts differs from the rules of this script:" >&2
    echo "$differ" >&2
    status=1
  fi
fi

# tsort names the folders of a cycle on stderr and fails; a folder without edges is listed as
# its own pair so that it takes part.
pairs=$(
  for f in "${folders[@]}"; do echo "$f $f"; done
  [ -z "$edges" ] || echo "$edges" | awk '{print $1 " " $3}'
)
if ! loops=$(echo "$pairs" | tsort 2>&1 >/dev/null) || [ -n "$loops" ]; then
  echo "include-graph: the $what include each other in a cycle:" >&2
  echo "$loops" | awk '/contains a loop/ { if (n) print "  " line; line = ""; n = 0; next }
                       { sub(/^tsort: /, ""); line = line (n++ ? " -> " : "") $0 }
                       END { if (n) print "  " line }' >&2
  status=1
fi
exit $status
