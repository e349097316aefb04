#!/usr/bin/env bash
# The build identifier that a module carries and the program compares (cmake/BuildInfo.cmake,
# host/common/module_build.hpp) tells apart two trees of one commit with different local changes,
# and is the same for the same changes, on a scratch repository:
#   build_identifier.sh CMAKE BUILD_INFO_SCRIPT
# Exits with 77 (skipped) where git is missing.
set -euo pipefail
cmake=$1 script=$2
command -v git >/dev/null || { echo "git is missing: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git -C "$work" init -q
echo one >"$work/file.txt"
git -C "$work" add file.txt
git -C "$work" -c user.name=t -c user.email=t@t commit -q -m one
info() {
  "$cmake" -DSOURCE_DIR="$work" -DOUTPUT="$work/$1.hpp" -P "$script"
  sed -n 's/^#define INTRO_BUILD_\(MODIFIED\|CHANGES\) //p' "$work/$1.hpp" | paste -sd' '
}
fail() { echo "build identifier: $*" >&2; exit 1; }
clean=$(info clean)
[ "$clean" = '0 ""' ] || fail "a clean tree gives '$clean', not '0 \"\"'"
echo two >"$work/file.txt"
first=$(info first)
echo three >"$work/file.txt"
second=$(info second)
echo two >"$work/file.txt"
again=$(info again)
case $first in '1 "'[0-9a-f]*'"') ;; *) fail "local changes give '$first'" ;; esac
[ "$first" != "$second" ] || fail "two different local changes give the same '$first'"
[ "$first" = "$again" ] || fail "the same local changes give '$first', then '$again'"
echo "clean: $clean; changed: $first; changed otherwise: $second"
