#!/usr/bin/env bash
# Counts the code defined in more than one of the program's binaries: the program and its two
# modules. A symbol counts when `nm` lists it as a global text definition (type T) in two or three
# of them. Inline functions, template instantiations and other weak definitions (type W, V, u),
# which the dynamic loader binds to one copy anyway, are left out, as are local symbols (t), whose
# names say nothing of where their code came from.
#
#   scripts/duplicate-definitions.sh [BUILD_DIR] [-v]
#
# Prints one line per binary with how many of its definitions are also in another, then the total
# number of distinct duplicated definitions; -v lists them (demangled). Exits with 2 when a binary
# is missing.
set -euo pipefail
build=${1:-build}
verbose=${2:-}
binaries=(intro intro-window.so intro-export.so)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for b in "${binaries[@]}"; do
  [ -f "$build/$b" ] || { echo "duplicate-definitions: $build/$b is missing" >&2; exit 2; }
  nm --defined-only "$build/$b" | awk '$2 == "T" { print $3 }' | sort -u >"$tmp/$b"
done
sort "${binaries[@]/#/$tmp/}" | uniq -d >"$tmp/shared"
for b in "${binaries[@]}"; do
  echo "$b: $(comm -12 "$tmp/$b" "$tmp/shared" | wc -l) of $(wc -l <"$tmp/$b") defined also elsewhere"
done
echo "duplicated definitions: $(wc -l <"$tmp/shared")"
if [ "$verbose" = -v ]; then
  c++filt <"$tmp/shared" | sort | sed 's/^/  /'
fi
