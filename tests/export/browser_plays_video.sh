#!/usr/bin/env bash
# A browser plays the exported videos: headless Chromium loads each one in a <video> element from
# a moment in the show (a media fragment, #t=S), reports its size and length and draws the
# picture there: fire red in the palette cycling scene at 30 s, blue in the dot grid scene at
# 38 s. Usage: browser_plays_video.sh INTRO
set -euo pipefail
intro=$1
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "no chromium on this machine: skipped"
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
"$intro" --record show.mp4 --scale 1 2>/dev/null
"$intro" --record show.webm --scale 1 2>/dev/null
status=0
for video in show.mp4 show.webm; do
  for moment in "30 red" "38 blue"; do
    read -r seconds colour <<<"$moment"
    cat > play.html <<HTML
<!doctype html><html><body><video id="v" muted preload="auto" src="$video#t=$seconds"></video>
<canvas id="c" width="320" height="240"></canvas><pre id="out">nothing happened</pre>
<script>
const v = document.getElementById('v'), out = document.getElementById('out');
v.addEventListener('error', () => { out.textContent = 'error ' + (v.error && v.error.code); });
v.addEventListener('loadeddata', () => {
  const g = document.getElementById('c').getContext('2d');
  g.drawImage(v, 0, 0);
  const p = g.getImageData(0, 0, 320, 240).data;
  let r = 0, b = 0;
  for (let i = 0; i < p.length; i += 4) { r += p[i]; b += p[i + 2]; }
  out.textContent = v.videoWidth + 'x' + v.videoHeight + ', ' + Math.round(v.duration) + ' s, ' +
      (r > 4 * b ? 'red' : b > 4 * r ? 'blue' : 'neither red nor blue') + ' at ' + v.currentTime + ' s';
});
</script></body></html>
HTML
    got=$(timeout 120 "$browser" --headless --no-sandbox --disable-gpu \
          --allow-file-access-from-files --virtual-time-budget=10000 \
          --dump-dom "file://$dir/play.html" 2>/dev/null |
          sed -n 's/.*<pre id="out">\([^<]*\)<.*/\1/p')
    want="320x240, 68 s, $colour at $seconds s"  # 4766 frames at 70 a second: 68.09 s
    if [ "$got" = "$want" ]; then
      echo "$video: $got"
    else
      echo "$video: the browser says \"$got\", expected \"$want\""
      status=1
    fi
  done
done
exit $status
