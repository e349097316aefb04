#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, only those not yet installed.
# With no arguments: every list in scripts/deps/*.txt; with arguments: only the named lists
# (for example `install-deps.sh core desktop export`). Needs root (or sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then
  lists=(scripts/deps/*.txt)
else
  lists=()
  for area in "$@"; do
    if [ ! -f "scripts/deps/$area.txt" ]; then
      known=$(cd scripts/deps && ls -- *.txt | sed 's/\.txt$//' | tr '\n' ' ')
      echo "install-deps.sh: no list named \"$area\"; the lists are: ${known% }" >&2
      exit 2
    fi
    lists+=("scripts/deps/$area.txt")
  done
fi
mapfile -t wanted < <(cat "${lists[@]}" | sed 's/#.*//' | tr -s ' \t' '\n' | grep -v '^$' | sort -u)
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
