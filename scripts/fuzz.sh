#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given seconds (default 60): the frame
# decoder, the firmware file reader with its request packer and the lookup-table compiler.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

scripts/install-deps.sh

CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSOLTARA_FUZZ=ON -DSOLTARA_SANITIZE=ON -DSOLTARA_TESTS=ON -DSOLTARA_BENCH=OFF
for target in frame_decoder firmware_file lut_compiler; do
    cmake --build build-fuzz --target "fuzz_$target"
    mkdir -p "build-fuzz/corpus/$target"
    max_len=4096
    if [ "$target" = lut_compiler ]; then
        max_len=65536  # 8193 of the shortest lines that compile, to reach the table's end
    fi
    "build-fuzz/bin/fuzz_$target" -max_total_time="$seconds" -max_len="$max_len" "build-fuzz/corpus/$target"
done
