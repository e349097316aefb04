#!/usr/bin/env bash
# The menu entry passes desktop-file-validate, starts the program by the name it is installed
# under, and names the icon the package installs.
#   desktop_entry_test.sh SOURCE_DIR
source "$(dirname "$0")/common.sh"
entry="$1/packaging/intro.desktop"
need desktop-file-validate desktop-file-utils
desktop-file-validate "$entry" > "$scratch/validate.txt" 2>&1 || true
if [ -s "$scratch/validate.txt" ]; then
  cat "$scratch/validate.txt"
  fail "desktop-file-validate found the problems above in $entry"
fi
grep -qx 'Exec=intro' "$entry" || fail "the entry does not start intro"
grep -qx 'Icon=intro' "$entry" || fail "the entry does not name the icon intro"
grep -qx 'Terminal=false' "$entry" || fail "the entry would open a terminal"
echo "desktop entry valid"
