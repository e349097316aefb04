#!/usr/bin/env bash
# The fuzz targets, built with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# run for a bounded time from their committed corpus, with their dictionary (the options' one is
# written by the fuzz build from the parser's declarations: build-fuzz/options.dict):
#   fuzz_data_files  the two data files through the loader, the title card and the scroller
#                    (FUZZ_SECONDS, 60; the current data files are one more seed)
#   fuzz_options     the command-line parser (FUZZ_OPTIONS_SECONDS, 30)
# Any crash, sanitizer report, leak or timeout fails the stage; the input that caused it is kept
# in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S tests/fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14
cmake --build build-fuzz -j "$(nproc)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fuzz() {  # target, seconds, committed corpus, dictionary, extra libFuzzer flags...
  local target=$1 seconds=$2 corpus=$3 dict=$4
  shift 4
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  local status=0
  build-fuzz/"$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -dict="$dict" -artifact_prefix="$work/$target/artifacts/" -print_final_stats=1 "$@" \
    "$work/$target/corpus" "$corpus" >"$work/$target/log" 2>&1 || status=$?
  tail -n 12 "$work/$target/log"
  if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/$target/artifacts")" ]; then
    mkdir -p build-fuzz/artifacts
    cp -a "$work/$target/artifacts/." build-fuzz/artifacts/ || true
    echo "$target found a fault; the inputs are in build-fuzz/artifacts" >&2
    exit 1
  fi
  echo "$target: no fault in $(grep -E '^#[0-9]+.*DONE' "$work/$target/log" | tail -n 1)"
}

# The data files as they are now, as one more seed: the two-byte split point, then both files.
mkdir -p "$work/fuzz_data_files/corpus"
python3 - "$work/fuzz_data_files/corpus/current-data-files" <<'PY'
import sys
font = open("data/font.fnt", "rb").read()
wave = open("data/off.sin", "rb").read()
open(sys.argv[1], "wb").write(len(font).to_bytes(2, "little") + font + wave)
PY
fuzz fuzz_data_files "${FUZZ_SECONDS:-60}" tests/fuzz/corpus tests/fuzz/data_files.dict
# The parser prints its messages: keep them out of the log.
fuzz fuzz_options "${FUZZ_OPTIONS_SECONDS:-30}" tests/fuzz/corpus-options build-fuzz/options.dict -close_fd_mask=3
