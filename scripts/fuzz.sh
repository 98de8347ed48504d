#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs the frame decoder's for the given seconds (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

scripts/install-deps.sh

CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSOLTARA_FUZZ=ON -DSOLTARA_SANITIZE=ON -DSOLTARA_TESTS=ON -DSOLTARA_BENCH=OFF
cmake --build build-fuzz --target fuzz_frame_decoder
mkdir -p build-fuzz/corpus/frame_decoder
build-fuzz/bin/fuzz_frame_decoder -max_total_time="$seconds" -max_len=2048 build-fuzz/corpus/frame_decoder
