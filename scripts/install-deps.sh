#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, only those not yet installed.
# With no arguments: every list in scripts/deps/*.txt; with arguments: only the named lists
# (for example `install-deps.sh core desktop export`). Needs root (or sudo).
#
# A list's entry `source:NAME` is a Debian source package whose sources a build compiles itself
# (the web build's LZ4, for which WebAssembly has no binary package): it is fetched with
# `apt-get source` into .cache/debian-sources/NAME/ of this repository, once (the file VERSION
# there says which version). Where apt knows no source packages, a sources file of the project's
# own, /etc/apt/sources.list.d/intro-sources.sources, adds Debian's for this release.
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
mapfile -t entries < <(cat "${lists[@]}" | sed 's/#.*//' | tr -s ' \t' '\n' | grep -v '^$' | sort -u)
wanted=()
sources=()
for e in "${entries[@]}"; do
  case "$e" in
    source:*) sources+=("${e#source:}") ;;
    *) wanted+=("$e") ;;
  esac
done
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The source packages, each into .cache/debian-sources/NAME/ (dpkg-source, of dpkg-dev, unpacks
# them and applies Debian's patches).
cache=.cache/debian-sources
for name in ${sources[@]+"${sources[@]}"}; do
  [ -f "$cache/$name/VERSION" ] && continue
  if ! apt-cache showsrc "$name" 2>/dev/null | grep -q '^Package:'; then
    list=/etc/apt/sources.list.d/intro-sources.sources
    if [ ! -f "$list" ]; then
      codename=$(. /etc/os-release && echo "${VERSION_CODENAME:?}")
      echo "adding Debian's source packages for $codename to apt ($list)"
      printf '%s\n' "# Debian's source packages, for the sources that intro's web build compiles itself" \
        "# (scripts/install-deps.sh)." "Types: deb-src" "URIs: http://deb.debian.org/debian" \
        "Suites: $codename $codename-updates" "Components: main" \
        "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" | $SUDO tee "$list" > /dev/null
    fi
    $SUDO apt-get update -qq
  fi
  echo "fetching the Debian sources of $name into $cache/$name"
  work=$(mktemp -d)
  if ! (cd "$work" && apt-get source -qq "$name" > apt-source.log 2>&1); then
    cat "$work/apt-source.log" >&2
    echo "install-deps.sh: apt-get source $name failed (above)" >&2
    rm -rf "$work"
    exit 1
  fi
  unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$name-*" | head -n 1)
  version=$(sed -n 's/^Version: //p' "$work"/"$name"_*.dsc | head -n 1)
  mkdir -p "$cache"
  rm -rf "${cache:?}/$name"
  mv "$unpacked" "$cache/$name"
  echo "$version" > "$cache/$name/VERSION"
  rm -rf "$work"
done
