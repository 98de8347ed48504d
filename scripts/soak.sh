#!/usr/bin/env bash
# The fault soak: builds bench_soak in build-release/ (Release, no sanitizers) and runs it for
# MINUTES (default 60) against the embedded virtual device over the pseudo-terminal, with dropped,
# corrupted and misnumbered answers, unplugs and resets, while a remote station writes and reads.
# It prints the write checks, the reply counts and the resident memory curve; the exit status is
# the verdict. Further arguments go to bench_soak (e.g. --seed 7).
set -euo pipefail
cd "$(dirname "$0")/.."

minutes="${1:-60}"
if ! [[ "$minutes" =~ ^[0-9]+([.][0-9]+)?$ ]] || [[ "$minutes" =~ ^0+([.]0+)?$ ]]; then
    echo "soak: MINUTES must be a positive number, got '$minutes'; usage: scripts/soak.sh MINUTES [--seed S]" >&2
    exit 2
fi
shift || true

scripts/install-deps.sh

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSOLTARA_SANITIZE=OFF -DSOLTARA_WERROR=OFF -DSOLTARA_TESTS=OFF -DSOLTARA_BENCH=ON
cmake --build build-release --parallel "$(nproc)" --target bench_soak

export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
exec build-release/bin/bench_soak --minutes "$minutes" "$@"
