#!/usr/bin/env bash
# Valgrind's memcheck over one full capture of the show from the release build: no invalid access,
# no use of uninitialised values, no definite or indirect leak. The closing delay's countdown
# takes a few seconds under valgrind.
set -euo pipefail
cd "$(dirname "$0")/../.."
# The release build of the default test run; VALGRIND_BUILD_DIR names another directory.
dir=${VALGRIND_BUILD_DIR:-build}
cmake --preset ci -B "$dir" >/dev/null
cmake --build "$dir" -j "$(nproc)" --target intro >/dev/null
program=$dir/intro
valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
  --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
  --track-origins=yes --quiet \
  "$program" --capture /dev/null
echo "valgrind: no error, no leak"
