#!/usr/bin/env bash
# Installs what is missing, makes a release build and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOLTARA_TESTS=OFF -DSOLTARA_BENCH=OFF
cmake --build build --parallel "$(nproc)"
exec build/bin/soltara-service /Simulate "$@"
