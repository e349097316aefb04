#!/usr/bin/env bash
# The menu entry passes desktop-file-validate, starts the program by its full path in the
# package, /usr/games/intro (a game's folder is on no PATH of root's or sudo's; the install and
# the package write the path they place it at, install_test.sh and package_test.sh check those),
# and names the icon the package installs.
#   desktop_entry_test.sh SOURCE_DIR
source "$(dirname "$0")/common.sh"
entry="$1/packaging/intro.desktop"
need desktop-file-validate desktop-file-utils
desktop-file-validate "$entry" > "$scratch/validate.txt" 2>&1 || true
if [ -s "$scratch/validate.txt" ]; then
  cat "$scratch/validate.txt"
  fail "desktop-file-validate found the problems above in $entry"
fi
grep -qx 'Exec=/usr/games/intro' "$entry" || fail "the entry does not start /usr/games/intro"
grep -qx 'Icon=intro' "$entry" || fail "the entry does not name the icon intro"
grep -qx 'Terminal=false' "$entry" || fail "the entry would open a terminal"
echo "desktop entry valid"
