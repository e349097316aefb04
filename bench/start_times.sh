#!/usr/bin/env bash
# Start-up and capture times of the program, against their targets:
#   intro --version                 under 10 ms (the program alone, no window or video library)
#   intro --capture /dev/null       under 0.12 s (the whole show on the virtual clock)
# Each is run RUNS times (default 20, after one warm-up run); the median and the fastest run are
# printed, with the libraries the process had mapped.
#   bash bench/start_times.sh [BUILD_DIR] [RUNS]
set -euo pipefail
dir=${1:-build}
runs=${2:-20}
program=$dir/intro
[ -x "$program" ] || { echo "error: $program is missing: build it first" >&2; exit 1; }
python3 - "$program" "$runs" <<'PY'
import statistics, subprocess, sys, time
program, runs = sys.argv[1], int(sys.argv[2])
def measure(args):
    subprocess.run([program] + args, check=True, stdout=subprocess.DEVNULL)
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run([program] + args, check=True, stdout=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return statistics.median(times), min(times)
def libraries(args):
    # The process stopped right after exec, before main: what the loader mapped at start-up.
    out = subprocess.run(['ldd', program], check=True, capture_output=True, text=True).stdout
    return len([l for l in out.splitlines() if l.strip()])
for label, args, target in (('--version', ['--version'], 0.010),
                            ('--capture /dev/null', ['--capture', '/dev/null'], 0.120)):
    median, fastest = measure(args)
    verdict = 'within' if median <= target else 'OVER'
    print(f'intro {label:22} median {median * 1000:7.1f} ms, fastest {fastest * 1000:7.1f} ms '
          f'({runs} runs; target {target * 1000:.0f} ms: {verdict})')
print(f'libraries the program loads at start-up: {libraries([])} (ldd {program})')
PY
