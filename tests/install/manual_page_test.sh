#!/usr/bin/env bash
# The manual page renders without a single warning from groff or man, and says what the program
# says: every option that --help lists is in its OPTIONS, every option it names anywhere is one
# the program takes, its KEYS are the keys that --help lists and its EXAMPLES the examples; and
# --help's last line names the page as man finds it.
#   manual_page_test.sh BUILD_DIR
source "$(dirname "$0")/common.sh"
build=$(cd "$1" && pwd)
page="$build/intro.6x"
[ -f "$page" ] || fail "$page was not built"
need groff groff-base
need man man-db

groff -ww -man -Tutf8 -z "$page" 2> "$scratch/groff.err" || true
if [ -s "$scratch/groff.err" ]; then
  cat "$scratch/groff.err"
  fail "groff -ww warned about the manual page"
fi
MANWIDTH=80 man --warnings -E UTF-8 -l "$page" > "$scratch/page.txt" 2> "$scratch/man.err" ||
  { cat "$scratch/man.err"; fail "man -l failed"; }
if [ -s "$scratch/man.err" ]; then
  cat "$scratch/man.err"
  fail "man --warnings warned about the manual page"
fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES; do
  grep -qx "$section" "$scratch/page.txt" || fail "the rendered page has no $section section"
done

"$build/intro" --help > "$scratch/help.txt"
# The options --help lists (lines that start with an option name), and the key names of its
# key list (the text before the two blanks that start the action).
grep -oE '^  (-h, )?--[a-z-]+' "$scratch/help.txt" | sed 's/^ *//; s/^-h, //' | sort -u > "$scratch/help-options"
sed -n '/^Keys in the window/,/^$/p' "$scratch/help.txt" | tail -n +2 |
  sed -nE 's/^  ([^ ]|[^ ].*[^ ])  +[^ ].*$/\1/p' | sed -E 's/ +$//' > "$scratch/help-keys"
[ -s "$scratch/help-options" ] || fail "found no option in --help"
[ -s "$scratch/help-keys" ] || fail "found no key in --help"
# The examples: the command lines of the help's Examples.
sed -n '/^Examples:/,/^$/p' "$scratch/help.txt" | sed -n 's/^  \(intro .*\)$/\1/p' > "$scratch/help-examples"
[ -s "$scratch/help-examples" ] || fail "found no example in --help"
last=$(tail -n 1 "$scratch/help.txt")
[[ "$last" == *"man 6x intro"* ]] || fail "the last line of --help is \"$last\", not the page's name"
head -n 5 "$page" | grep -q '^\.TH INTRO 6x ' || fail "the page is not intro(6x), which man 6x intro finds"

# The same from the page's source, with roff's escaped hyphens made plain.
sed 's/\\-/-/g' "$page" > "$scratch/page.roff"
awk '/^\.SH OPTIONS/{on=1; next} /^\.SH/{on=0} on' "$scratch/page.roff" |
  grep -oE '^\\fB(-h\\fR, \\fB)?--[a-z-]+' | sed -E 's/^\\fB//; s/^-h\\fR, \\fB//' |
  sort -u > "$scratch/page-options"
grep -oE -- '--[a-z][a-z-]*' "$scratch/page.roff" | sort -u > "$scratch/page-mentions"
# (roff's zero-width escape \& that keeps a leading "." from being read as a request taken out)
awk '/^\.SH KEYS/{on=1; next} /^\.SH/{on=0} on && prev == ".TP" && /^\.B /{print substr($0, 4)} {prev=$0}' \
  "$scratch/page.roff" | sed 's/\\&//g' > "$scratch/page-keys"

awk '/^\.SH EXAMPLES/{on=1; next} /^\.SH/{on=0} on && prev == ".TP" && /^\.B /{print substr($0, 4)} {prev=$0}' \
  "$scratch/page.roff" > "$scratch/page-examples"

if ! diff -u "$scratch/help-examples" "$scratch/page-examples"; then
  fail "the EXAMPLES of the manual page (+) and the examples of --help (-) differ"
fi
if ! diff -u "$scratch/help-options" "$scratch/page-options"; then
  fail "the OPTIONS of the manual page (+) and the options of --help (-) differ"
fi
unknown=$(comm -13 "$scratch/help-options" "$scratch/page-mentions")
[ -z "$unknown" ] || fail "the manual page names options the program does not take: $unknown"
if ! diff -u "$scratch/help-keys" "$scratch/page-keys"; then
  fail "the KEYS of the manual page (+) and the key list of --help (-) differ"
fi
echo "manual page: $(wc -l < "$scratch/help-options") options, $(wc -l < "$scratch/help-keys") keys and $(wc -l < "$scratch/help-examples") examples, as --help lists them"
