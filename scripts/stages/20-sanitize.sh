#!/usr/bin/env bash
# AddressSanitizer and UndefinedBehaviorSanitizer, with no recovery: the whole test suite, then one
# full capture of the show, must run without a single report (any report ends the process with a
# non-zero exit code).
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Only system libraries are suppressed (see the file); every leak in the program's code counts.
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0"
cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"
echo "full capture under the sanitizers"
build-sanitize/intro --capture /dev/null
echo "sanitizers: no report"
