#!/usr/bin/env bash
# Checks a Debian package of the program. One check a run:
#   package_test.sh contents DEB BUILD_DIR   the control fields, the files, their owner; unpacked
#                                            with dpkg-deb -x, the program run from another
#                                            folder gives the build's capture
#   package_test.sh install DEB              installs into a scratch root with dpkg and removes
#                                            it again, leaving nothing; no file of it belongs to
#                                            a package of this machine; apt could install it
#   package_test.sh lintian DEB              Debian's package checker finds no error (its
#                                            warnings and notes are printed)
# DEB may be a folder: the one intro_*.deb in it is taken.
source "$(dirname "$0")/common.sh"
check=$1
deb=$2
if [ -d "$deb" ]; then
  debs=("$deb"/intro_*.deb)
  [ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "not one intro_*.deb in $deb: ${debs[*]}"
  deb=${debs[0]}
fi
[ -f "$deb" ] || fail "no package at $deb"
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")
need dpkg-deb dpkg
echo "package: $deb"

field() { dpkg-deb -f "$deb" "$1"; }

case "$check" in
contents)
  build=$(cd "$3" && pwd)
  [ "$(field Package)" = intro ] || fail "Package is $(field Package)"
  [ "$(field Section)" = games ] || fail "Section is $(field Section)"
  version=$(field Version)
  first=$("$build/intro" --version | head -n 1)
  [ "$first" = "intro $version" ] || fail "the package's version $version is not the program's ($first)"
  depends=$(field Depends)
  echo "Depends: $depends"
  # Computed from the libraries the program links (dpkg-shlibdeps), not written by hand.
  for library in libsdl2 libavcodec libavformat libavutil libpng16 libc6 libstdc++6; do
    [[ "$depends" == *"$library"* ]] || fail "Depends does not name $library"
  done
  dpkg-deb -c "$deb" > "$scratch/contents"
  if awk '$2 != "root/root"' "$scratch/contents" | grep .; then fail "files not owned by root"; fi
  for f in usr/games/intro usr/share/intro/font.fnt usr/share/intro/off.sin \
    usr/share/man/man6/intro.6x.gz usr/share/applications/intro.desktop \
    usr/share/icons/hicolor/48x48/apps/intro.png usr/share/icons/hicolor/256x256/apps/intro.png \
    usr/share/doc/intro/copyright usr/share/doc/intro/changelog.gz; do
    grep -q " ./$f\$" "$scratch/contents" || fail "the package has no /$f"
  done
  if grep -q ' ./usr/bin/' "$scratch/contents"; then fail "the package has a /usr/bin"; fi
  root="$scratch/root"
  dpkg-deb -x "$deb" "$root"
  head -n 1 "$root/usr/share/doc/intro/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in Debian's machine-readable format"
  [ "$(zcat "$root/usr/share/doc/intro/changelog.gz" | head -n 1 | sed -E 's/^intro \(([^)]*)\).*/\1/')" = "$version" ] ||
    fail "the changelog's latest entry is not for version $version"
  exec_line=$(grep '^Exec=' "$root/usr/share/applications/intro.desktop")
  [ "$exec_line" = "Exec=/usr/games/intro" ] || fail "the package's menu entry says $exec_line"
  elsewhere="$scratch/elsewhere"
  mkdir "$elsewhere"
  want=$(reference_hash "$build")
  got=$(capture_hash "$root/usr/games/intro" "$elsewhere")
  expect_no_warning "the unpacked program"
  [ "$got" = "$want" ] || fail "the unpacked program's capture is $got, the build's $want"
  echo "unpacked program's capture: $got, as the build's"
  ;;
install)
  need dpkg dpkg
  [ "$(id -u)" -eq 0 ] || skip "installing into a scratch root with dpkg needs root"
  # No file of the package may belong to an installed package: dpkg would refuse to unpack it.
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print substr($6, 2)}' > "$scratch/files"
  while read -r f; do
    if owner=$(dpkg-query -S "$f" 2> /dev/null); then fail "$f already belongs to ${owner%%:*}"; fi
  done < "$scratch/files"
  if command -v apt-get > /dev/null; then
    apt-get install --simulate --no-install-recommends "$deb" > "$scratch/apt.txt" 2>&1 ||
      { cat "$scratch/apt.txt"; fail "apt could not install the package on this machine"; }
    grep -q '^Inst intro ' "$scratch/apt.txt" || { cat "$scratch/apt.txt"; fail "apt would not install intro"; }
    echo "apt could install it: $(grep -c '^Inst ' "$scratch/apt.txt") package(s) with what it needs"
  fi
  root="$scratch/root"
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
  touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
  # The scratch root has none of the libraries, so their absence there is allowed.
  dpkg --root="$root" --force-depends --install "$deb"
  dpkg --root="$root" --status intro | grep -qx 'Status: install ok installed' ||
    fail "dpkg does not list intro as installed"
  while read -r f; do [ -e "$root$f" ] || fail "$f was not installed"; done < "$scratch/files"
  "$root/usr/games/intro" --version | head -n 1
  dpkg --root="$root" --purge intro
  left=$(find "$root" -path "$root/var/lib/dpkg" -prune -o ! -type d -print)
  [ -z "$left" ] || fail "removing the package left files: $left"
  left=$(find "$root/usr" 2> /dev/null || true)
  [ -z "$left" ] || fail "removing the package left folders: $left"
  if dpkg --root="$root" --status intro > /dev/null 2>&1; then fail "dpkg still knows intro"; fi
  echo "installed and removed cleanly"
  ;;
lintian)
  need lintian lintian
  # Every tag, informational ones included; the run fails on an error only.
  lintian --display-level '>=pedantic' --fail-on error "$deb" > "$scratch/lintian.txt" 2> "$scratch/lintian.err" ||
    status=$?
  cat "$scratch/lintian.txt"
  grep -v '^running with root privileges is not recommended!$' "$scratch/lintian.err" >&2 || true
  if grep -q '^E: ' "$scratch/lintian.txt"; then fail "lintian reports errors"; fi
  [ "${status:-0}" -eq 0 ] || fail "lintian exited with ${status}"
  echo "lintian: no error; $(grep -c '^W: ' "$scratch/lintian.txt" || true) warning(s), $(grep -c '^[IP]: ' "$scratch/lintian.txt" || true) note(s)"
  ;;
*)
  fail "unknown check $check (contents, install or lintian)"
  ;;
esac
