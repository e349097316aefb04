#!/usr/bin/env bash
# The page's link-preview tags name the preview picture by the address the build is told the site
# is served at (absolute, with or without the trailing slash), by its name beside the page when
# told none, and a wrong address stops the build with a message that names it.
#   check-page-address.sh SOURCE_DIR SITE_DIR
set -euo pipefail
source_dir=$1 site=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/intro-web-address-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp "$site/preview.png" "$scratch/"
page() {
  cmake -DTEMPLATE="$source_dir/web/index.html" -DSITE="$scratch" -DADDRESS="$1" \
    -P "$source_dir/cmake/WebPage.cmake"
}
expect() {  # ADDRESS URL
  rm -f "$scratch/index.html"
  page "$1"
  for tag in 'property="og:image"' 'name="twitter:image"'; do
    grep -qF "<meta $tag content=\"$2\">" "$scratch/index.html" ||
      { echo "error: with INTRO_WEB_ADDRESS=\"$1\" the page's $tag is not $2:" >&2;
        grep -F "$tag" "$scratch/index.html" >&2; exit 1; }
  done
  if grep -q '@[A-Z_]*@' "$scratch/index.html"; then
    echo "error: a placeholder is left in the page: $(grep -o '@[A-Z_]*@' "$scratch/index.html" | head -1)" >&2
    exit 1
  fi
}
expect "https://example.org/intro/" "https://example.org/intro/preview.png"
expect "https://example.org/intro" "https://example.org/intro/preview.png"
expect "http://192.0.2.7:8080/" "http://192.0.2.7:8080/preview.png"
expect "" "preview.png"
# The picture's size as the PNG file says it.
read -r w h < <(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24]))' "$site/preview.png")
grep -qF "<meta property=\"og:image:width\" content=\"$w\">" "$scratch/index.html" &&
  grep -qF "<meta property=\"og:image:height\" content=\"$h\">" "$scratch/index.html" ||
  { echo "error: the page does not give the picture's size, ${w}x$h" >&2; exit 1; }
for wrong in "example.org/intro" "ftp://example.org/" "javascript:alert(1)" 'https://example.org/"><b>' \
             "https://example.org/a b/"; do
  if out=$(page "$wrong" 2>&1); then
    echo "error: INTRO_WEB_ADDRESS=\"$wrong\" was taken" >&2
    exit 1
  fi
  grep -qF "INTRO_WEB_ADDRESS \"$wrong\" is not an http:// or https:// address" <<< "$(tr -s ' \n' ' ' <<< "$out")" ||
    { echo "error: INTRO_WEB_ADDRESS=\"$wrong\" was refused without saying why: $out" >&2; exit 1; }
done
echo "the page names its preview picture by the address given, or beside itself"
