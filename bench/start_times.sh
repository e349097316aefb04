#!/usr/bin/env bash
# Start-up and capture times of the program, against their targets:
#   intro --help                    under 10 ms (the program alone, no window or video library)
#   intro --capture /dev/null       under 0.12 s (the whole show on the virtual clock)
# and, with no target, intro --version, which loads the window's and the video's modules (and so
# SDL and FFmpeg) on purpose, to name the versions of the libraries it runs with.
# Each is run RUNS times (default 20, after one warm-up run); the median and the fastest run are
# printed, with the number of libraries the program loads at start-up. On a machine shared with
# other work the times vary; with INSTRUCTIONS=1 each is also run once under valgrind's callgrind,
# whose count of instructions executed does not depend on the machine's load.
#   bash bench/start_times.sh [BUILD_DIR] [RUNS]
#   INSTRUCTIONS=1 bash bench/start_times.sh build
set -euo pipefail
dir=${1:-build}
runs=${2:-20}
program=$dir/intro
[ -x "$program" ] || { echo "error: $program is missing: build it first" >&2; exit 1; }
python3 - "$program" "$runs" "${INSTRUCTIONS:-0}" <<'PY'
import os, re, statistics, subprocess, sys, tempfile, time
program, runs, instructions = sys.argv[1], int(sys.argv[2]), sys.argv[3] == '1'
def executed(args):
    with tempfile.TemporaryDirectory() as work:
        run = subprocess.run(['valgrind', '--tool=callgrind',
                              '--callgrind-out-file=' + os.path.join(work, 'out'), program] + args,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        found = re.search(r'Collected : (\d+)', run.stderr)
        if run.returncode != 0 or not found:
            sys.exit('callgrind failed:\n' + run.stderr)
        return int(found.group(1))
def measure(args):
    subprocess.run([program] + args, check=True, stdout=subprocess.DEVNULL)
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run([program] + args, check=True, stdout=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return statistics.median(times), min(times)
def libraries():
    out = subprocess.run(['ldd', program], check=True, capture_output=True, text=True).stdout
    return len([l for l in out.splitlines() if l.strip()])
for label, args, target in (('--help', ['--help'], 0.010),
                            ('--capture /dev/null', ['--capture', '/dev/null'], 0.120),
                            ('--version', ['--version'], None)):
    median, fastest = measure(args)
    if target is None:
        verdict = 'no target: loads the modules to name their libraries\' versions'
    else:
        verdict = f'target {target * 1000:.0f} ms: ' + ('within' if median <= target else 'OVER')
    print(f'intro {label:22} median {median * 1000:7.1f} ms, fastest {fastest * 1000:7.1f} ms '
          f'({runs} runs; {verdict})', flush=True)
    if instructions:
        print(f'intro {label:22} {executed(args) / 1e6:9.1f} million instructions', flush=True)
print(f'libraries the program loads at start-up: {libraries()} (ldd {program})')
PY
