#!/usr/bin/env bash
# Takes the README's pictures of both charts with live data from the virtual device, in a virtual
# X server: docs/screenshots/chart-fast-90hz.png and chart-trend-step.png. Takes about two minutes.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOLTARA_TESTS=OFF -DSOLTARA_BENCH=OFF
cmake --build build --parallel "$(nproc)" --target chart-screenshots
xvfb-run -a -s "-screen 0 1366x768x24" build/bin/chart-screenshots docs/screenshots
