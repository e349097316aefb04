#!/usr/bin/env bash
# The data-file fuzz target: built with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer),
# run for a bounded time from the committed corpus plus the current data files, with the dictionary.
# Any crash, sanitizer report, leak or timeout fails the stage. FUZZ_SECONDS sets the time (60).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${FUZZ_SECONDS:-60}
cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14
cmake --build build-fuzz -j "$(nproc)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/artifacts"
# The data files as they are now, as one more seed: the two-byte split point, then both files.
python3 - "$work/corpus/current-data-files" <<'PY'
import sys
font = open("data/font.fnt", "rb").read()
wave = open("data/off.sin", "rb").read()
open(sys.argv[1], "wb").write(len(font).to_bytes(2, "little") + font + wave)
PY
status=0
build-fuzz/fuzz_data_files -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
  -dict=fuzz/data_files.dict -artifact_prefix="$work/artifacts/" -print_final_stats=1 \
  "$work/corpus" fuzz/corpus 2>&1 | tee "$work/log" || status=$?
if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/artifacts")" ]; then
  mkdir -p build-fuzz/artifacts
  cp -a "$work/artifacts/." build-fuzz/artifacts/ || true
  echo "fuzzing found a fault; the inputs are in build-fuzz/artifacts" >&2
  exit 1
fi
echo "fuzzing: no fault in $(grep -E '^#[0-9]+.*DONE' "$work/log" | tail -n 1)"
