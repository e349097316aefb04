#!/usr/bin/env bash
# The window's pacing over the whole show, run by hand (about 70 s a run, so not in CI).
#
#   bench/desktop/pacing.sh [BUILD_DIR] [xvfb|dummy|all]     (defaults: build, all)
#
# Plays the full show once in a window under Xvfb (a server of its own, 1280x1024x24, on a free
# display; the window at its default size) and once with SDL's dummy video driver (no window
# system: the program's own cost alone), each with INTRO_PACING_REPORT=1, and prints the line the
# program reports at exit: waits, missed retraces, deadline error p50/p99/max, processor share.
# Then it compares them with the targets (processor under 15% under Xvfb and under 2% with the
# dummy driver; p99 deadline error under 1 ms; no retrace missed). When BUILD_DIR holds
# desktop_timer_reference, it first measures the machine's own timer for 10 s (the same wait with
# no show), the floor under the window's deadline errors.
#
# Exit status: 0 when every run finished and reported (whether or not the targets were met),
# 1 when a run failed, 2 on a usage error.
set -euo pipefail

build=${1:-build}
which=${2:-all}
case "$which" in
  xvfb | dummy | all) ;;
  *)
    echo "usage: $0 [BUILD_DIR] [xvfb|dummy|all]" >&2
    exit 2
    ;;
esac
intro="$build/intro"
if [ ! -x "$intro" ]; then
  echo "pacing: no program at $intro (build it first, or give the build directory)" >&2
  exit 2
fi
intro=$(cd "$(dirname "$intro")" && pwd)/intro

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"

reference="$build/desktop_timer_reference"
[ -x "$reference" ] || reference="$build/bench/desktop_timer_reference"
if [ -x "$reference" ]; then
  "$reference" 10
fi

failed=0
met=1

# Runs the show with the environment given; prints the pacing line; checks it against the
# processor share allowed (in percent).
play() {
  local name=$1 cpu_target=$2
  shift 2
  local log="$work/$name.log"
  # The show runs in a scratch directory, so that nothing it might write lands here.
  if ! (cd "$work" && env "$@" INTRO_PACING_REPORT=1 "$intro" >"$log" 2>&1); then
    echo "$name: the program failed:" >&2
    cat "$log" >&2
    failed=1
    return
  fi
  local line
  line=$(grep 'intro: pacing:' "$log" || true)
  if [ -z "$line" ]; then
    echo "$name: the program reported no pacing line:" >&2
    cat "$log" >&2
    failed=1
    return
  fi
  echo "$name: ${line#intro: pacing: }"
  local missed p99 share
  missed=$(sed -n 's/.* \([0-9][0-9]*\) missed.*/\1/p' <<<"$line")
  p99=$(sed -n 's/.*p99 \([0-9.]*\) us.*/\1/p' <<<"$line")
  share=$(sed -n 's/.*(\([0-9.]*\)%).*/\1/p' <<<"$line")
  if [ -z "$missed" ] || [ -z "$p99" ] || [ -z "$share" ]; then
    echo "$name: cannot read the figures of that line" >&2
    failed=1
    return
  fi
  local verdict=""
  awk -v v="$share" -v t="$cpu_target" 'BEGIN { exit !(v < t) }' ||
    verdict+=" processor ${share}% is not under ${cpu_target}%;"
  awk -v v="$p99" 'BEGIN { exit !(v < 1000) }' || verdict+=" p99 ${p99} us is not under 1000 us;"
  [ "$missed" = 0 ] || verdict+=" ${missed} retraces missed;"
  if [ -n "$verdict" ]; then
    met=0
    echo "$name: targets not met:$verdict"
  else
    echo "$name: targets met"
  fi
}

if [ "$which" != dummy ]; then
  command -v Xvfb >/dev/null || {
    echo "pacing: Xvfb is not installed (Debian package xvfb)" >&2
    exit 1
  }
  # Xvfb picks a free display itself and writes its number to the descriptor given.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  display=""
  for _ in $(seq 100); do
    display=$(tr -dc 0-9 <"$work/display")
    if [ -n "$display" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if [ -z "$display" ]; then
    echo "pacing: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  play xvfb 15 -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=":$display"
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
fi

if [ "$which" != xvfb ]; then
  play dummy 2 SDL_VIDEODRIVER=dummy
fi

if [ "$failed" = 1 ]; then exit 1; fi
if [ "$met" = 1 ]; then echo "all targets met"; else echo "some targets not met (see above)"; fi
