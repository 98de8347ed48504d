#!/usr/bin/env bash
# Builds the Debian package build-release/soltara-service_VERSION_ARCH.deb (Release build).
# Install it with: sudo apt install ./build-release/soltara-service_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSOLTARA_SANITIZE=OFF -DSOLTARA_WERROR=OFF -DSOLTARA_TESTS=OFF -DSOLTARA_BENCH=ON
cmake --build build-release --parallel "$(nproc)" --target soltara-service devsim
(cd build-release && cpack -G DEB)
ls -1 build-release/soltara-service_*.deb
