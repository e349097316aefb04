#!/usr/bin/env python3
"""Peak memory of a test-suite run.

    python3 bench/suite_memory.py [COMMAND...]     (default: ctest --test-dir build -j 8)

Runs the command, samples the resident size of every process below it every 20 ms, and prints
the peak of their sum (what the machine must hold at once), the same over the test programs
alone (the *_tests executables, without the programs they start), the largest single process,
the largest test process and the processes with the highest peaks."""
import os, subprocess, sys, time

def children_map():
    kids = {}
    for pid in os.listdir('/proc'):
        if not pid.isdigit():
            continue
        try:
            with open(f'/proc/{pid}/stat') as f:
                stat = f.read()
            ppid = int(stat[stat.rfind(')') + 2:].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        kids.setdefault(ppid, []).append(int(pid))
    return kids

def rss_kib(pid):
    try:
        with open(f'/proc/{pid}/status') as f:
            for line in f:
                if line.startswith('VmRSS:'):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0

def cmdline(pid):
    try:
        with open(f'/proc/{pid}/cmdline', 'rb') as f:
            return f.read().replace(b'\0', b' ').decode(errors='replace').strip()
    except OSError:
        return '?'

def is_test(command):
    """A test program itself (a *_tests executable), not a program it starts."""
    return '_tests' in command.split(' ')[0]

def main():
    command = sys.argv[1:] or ['ctest', '--test-dir', 'build', '-j', '8']
    start = time.monotonic()
    proc = subprocess.Popen(command)
    peak_sum, peak_at, peak_tests = 0, 0.0, 0
    per_process = {}
    while proc.poll() is None:
        kids = children_map()
        stack, total, tests = [proc.pid], 0, 0
        while stack:
            pid = stack.pop()
            stack.extend(kids.get(pid, []))
            r = rss_kib(pid)
            total += r
            if r > per_process.get(pid, (0, ''))[0]:
                per_process[pid] = (r, per_process.get(pid, (0, ''))[1] or cmdline(pid))
            if is_test(per_process.get(pid, (0, ''))[1]):
                tests += r
        if total > peak_sum:
            peak_sum, peak_at = total, time.monotonic() - start
        peak_tests = max(peak_tests, tests)
        time.sleep(0.02)
    wall = time.monotonic() - start
    top = sorted(per_process.values(), reverse=True)[:8]
    print(f'suite-memory: {" ".join(command)}')
    print(f'suite-memory: exit code {proc.returncode}, {wall:.1f} s')
    print(f'suite-memory: peak of the sum of resident sizes {peak_sum / 1024:.0f} MiB '
          f'(at {peak_at:.1f} s)')
    print(f'suite-memory: largest single process {top[0][0] / 1024:.0f} MiB' if top else '')
    print(f'suite-memory: peak of the sum over the test programs alone {peak_tests / 1024:.0f} MiB')
    tests = [p for p in per_process.values() if is_test(p[1])]
    if tests:
        biggest = max(tests)
        print(f'suite-memory: largest test process {biggest[0] / 1024:.0f} MiB ({biggest[1][:100]})')
    for r, cmd in top:
        print(f'  {r / 1024:7.0f} MiB  {cmd[:150]}')
    return proc.returncode

if __name__ == '__main__':
    sys.exit(main())
