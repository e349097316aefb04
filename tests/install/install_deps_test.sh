#!/usr/bin/env bash
# scripts/install-deps.sh given a list name that does not exist: one line naming the lists, exit
# code 2, and no wait on standard input (which stays open here; the test's timeout would end a
# wait).
#   install_deps_test.sh SOURCE_DIR
source "$(dirname "$0")/common.sh"
source_dir=$(cd "$1" && pwd)
exec 3< <(sleep 300)
waiter=$!
status=0
bash "$source_dir/scripts/install-deps.sh" no-such-list <&3 > "$scratch/out" 2> "$scratch/err" ||
  status=$?
kill "$waiter" 2> /dev/null || true
cat "$scratch/err"
[ "$status" -eq 2 ] || fail "exit code $status, not 2"
[ ! -s "$scratch/out" ] || { cat "$scratch/out"; fail "it printed on standard output"; }
[ "$(wc -l < "$scratch/err")" -eq 1 ] || fail "not one line on standard error"
for list in "$source_dir"/scripts/deps/*.txt; do
  name=$(basename "$list" .txt)
  grep -qw -- "$name" "$scratch/err" || fail "the message does not name the list $name"
done
grep -q '"no-such-list"' "$scratch/err" || fail "the message does not name what was asked for"
echo "install-deps.sh refuses an unknown list"
