#!/usr/bin/env bash
# Installs what is missing, builds with sanitizers and warnings as errors, runs every test headless.
# The exit status is the verdict.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DSOLTARA_SANITIZE=ON -DSOLTARA_WERROR=ON -DSOLTARA_TESTS=ON -DSOLTARA_BENCH=ON
cmake --build build-test --parallel "$(nproc)"
ctest --test-dir build-test --output-on-failure --parallel "$(nproc)"
