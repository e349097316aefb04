#!/usr/bin/env bash
# Installs the build into a scratch prefix and runs the installed program from another folder:
# the usual layout (the program alone in bin/, its data in share/intro/, the manual page, the
# menu entry that starts the installed program by its path, the icons, the licence), the same capture as the build's own program with no
# warning and no setting, and a missing data file named with every place it was looked for.
#   install_test.sh BUILD_DIR
source "$(dirname "$0")/common.sh"
build=$(cd "$1" && pwd)

prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" > "$scratch/install.log" ||
  { cat "$scratch/install.log"; fail "cmake --install failed"; }

expected=(
  bin/intro
  share/intro/font.fnt
  share/intro/off.sin
  share/man/man6/intro.6x.gz
  share/applications/intro.desktop
  share/doc/intro/copyright
  share/doc/intro/changelog.gz
)
for size in 16 24 32 48 64 128 192 256 512; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/intro.png")
done
for f in "${expected[@]}"; do
  [ -f "$prefix/$f" ] || fail "the install has no $f"
done
[ -x "$prefix/bin/intro" ] || fail "bin/intro is not executable"
bin_files=$(ls -A "$prefix/bin")
[ "$bin_files" = "intro" ] || fail "bin/ holds more than the program: $bin_files"
exec_line=$(grep '^Exec=' "$prefix/share/applications/intro.desktop")
[ "$exec_line" = "Exec=$prefix/bin/intro" ] ||
  fail "the installed menu entry says $exec_line, not the installed program $prefix/bin/intro"
cmp "$prefix/share/intro/font.fnt" "$build/font.fnt" || fail "the installed font.fnt differs"
cmp "$prefix/share/intro/off.sin" "$build/off.sin" || fail "the installed off.sin differs"

# From a folder that has nothing in it, with nothing set.
elsewhere="$scratch/elsewhere"
mkdir "$elsewhere"
want=$(reference_hash "$build")
got=$(capture_hash "$prefix/bin/intro" "$elsewhere")
expect_no_warning "the installed program"
[ "$got" = "$want" ] || fail "the installed program's capture is $got, the build's $want"
echo "installed program's capture: $got, as the build's"

version=$(cd "$elsewhere" && "$prefix/bin/intro" --version)
echo "$version"
first=$(head -n 1 <<< "$version")
[[ "$first" =~ ^intro\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version starts with \"$first\""

# Without its wave table: one warning naming the current folder, the program's own folder and
# the installed data folder, and the show still runs to its end.
rm "$prefix/share/intro/off.sin"
capture_hash "$prefix/bin/intro" "$elsewhere" > /dev/null
mapfile -t warnings < "$scratch/capture.stderr"
printf 'warning: %s\n' "${warnings[@]}"
[ "${#warnings[@]}" -eq 1 ] || fail "expected one warning line, got ${#warnings[@]}"
w=${warnings[0]}
for place in "$elsewhere" "$prefix/bin" "$prefix/share/intro"; do
  [[ "$w" == *"$place"* ]] || fail "the warning does not name $place"
done
[[ "$w" == *'"off.sin"'* ]] || fail "the warning does not name off.sin"
echo "install test passed"
