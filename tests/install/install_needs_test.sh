#!/usr/bin/env bash
# An install from a build of one target (as scripts/play.sh builds the program alone) builds what
# it copies first and installs all of it; when that build fails, nothing at all is installed.
# On a small project (fixtures/install-needs) with the program's own install rules.
#   install_needs_test.sh SOURCE_DIR
source "$(dirname "$0")/common.sh"
source_dir=$(cd "$1" && pwd)
fixture="$source_dir/tests/install/fixtures/install-needs"

for case in builds fails; do
  build="$scratch/$case/build"
  prefix="$scratch/$case/prefix"
  flags=()
  [ "$case" = fails ] && flags=(-DFAIL_PAGE=ON)
  cmake -S "$fixture" -B "$build" -DINTRO_SOURCE_DIR="$source_dir" "${flags[@]}" > "$scratch/$case.configure.log" ||
    { cat "$scratch/$case.configure.log"; fail "the fixture does not configure"; }
  cmake --build "$build" --target program > "$scratch/$case.build.log" ||
    { cat "$scratch/$case.build.log"; fail "the fixture's program does not build"; }
  [ ! -e "$build/page.txt" ] || fail "building the program alone made the page"
  status=0
  cmake --install "$build" --prefix "$prefix" > "$scratch/$case.install.log" 2>&1 || status=$?
  if [ "$case" = builds ]; then
    [ "$status" -eq 0 ] || { cat "$scratch/$case.install.log"; fail "the install failed"; }
    for f in bin/program.txt share/man/page.txt; do
      [ -f "$prefix/$f" ] || { cat "$scratch/$case.install.log"; fail "the install has no $f"; }
    done
    grep -q "Building what the install needs first (missing: .*page.txt)" "$scratch/$case.install.log" ||
      { cat "$scratch/$case.install.log"; fail "the install did not say what it built"; }
    # Once everything is there, an install builds nothing.
    cmake --install "$build" --prefix "$prefix" > "$scratch/$case.again.log" 2>&1 ||
      { cat "$scratch/$case.again.log"; fail "the second install failed"; }
    if grep -q "Building what the install needs" "$scratch/$case.again.log"; then
      fail "the second install built again"
    fi
  else
    [ "$status" -ne 0 ] || { cat "$scratch/$case.install.log"; fail "the install succeeded without its page"; }
    # (CMake breaks its error messages into lines)
    tr -s ' \n' ' ' < "$scratch/$case.install.log" | grep -q "nothing was installed" ||
      { cat "$scratch/$case.install.log"; fail "the failed install does not say that nothing was installed"; }
    if [ -e "$prefix" ] && [ -n "$(find "$prefix" -type f)" ]; then
      find "$prefix" -type f
      fail "the failed install copied the files above"
    fi
  fi
done
echo "an install builds what it needs first, and copies nothing when that fails"
