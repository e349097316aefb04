#!/usr/bin/env bash
# Compares the whole show of another build with the native build's, record by record.
#
#   compare-captures.sh NATIVE_BUILD_DIR DATA_DIR LABEL COMMAND
#
# The native side is `NATIVE_BUILD_DIR/intro --capture - --data DATA_DIR` turned into hash lines by
# NATIVE_BUILD_DIR/record_hashes; COMMAND (run by bash) must print the other build's hash lines
# ("<record> <picture hash> <DAC hash>"). Passes when both give the same 4229 lines; otherwise
# names the first record that differs and whether its picture, its colour table or both differ.
set -euo pipefail
native_dir=$1 data_dir=$2 label=$3 command=$4
readonly kRecords=4229

for tool in intro record_hashes; do
  if [ ! -x "$native_dir/$tool" ]; then
    echo "error: $native_dir/$tool is missing: build the native build first (cmake --preset default && cmake --build --preset default)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$native_dir/intro" --capture - --data "$data_dir" | "$native_dir/record_hashes" > "$work/native.txt"
bash -c "$command" > "$work/other.txt"

native_count=$(wc -l < "$work/native.txt")
other_count=$(wc -l < "$work/other.txt")
if [ "$native_count" -ne "$kRecords" ]; then
  echo "error: the native capture has $native_count records, not $kRecords" >&2
  exit 1
fi

if cmp -s "$work/native.txt" "$work/other.txt"; then
  echo "all $kRecords records of the $label build equal the native build's"
  exit 0
fi

echo "the $label build's capture differs from the native build's ($other_count records against $native_count)" >&2
paste -d ' ' "$work/native.txt" "$work/other.txt" | awk -v label="$label" '
  $1 != $4 || $2 != $5 || $3 != $6 {
    what = ($2 != $5 && $3 != $6) ? "the picture and the colour table differ" : ($2 != $5 ? "the picture differs" : "the colour table differs")
    printf "first difference at record %s: %s (native %s %s, %s %s %s)\n", $1, what, $2, $3, label, $5, $6
    found = 1
    exit
  }
  END { if (!found) print "the first " NR " records agree; one capture is shorter" }' >&2 || true
exit 1
