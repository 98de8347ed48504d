#!/usr/bin/env bash
# Installs what is missing, makes a release build without sanitizers in build-release/ and runs
# the benchmark programs of bench/ one after the other, each printing its figures beside its
# reference. Arguments name the programs to run (e.g. bench_link_roundtrip); none runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# The programs are whatever bench/CMakeLists.txt builds, so a new one is run without editing this.
mapfile -t all < <(sed -n 's/^add_executable(\([A-Za-z0-9_]*\).*/\1/p' bench/CMakeLists.txt)
if [ $# -gt 0 ]; then
    benches=("$@")
    for bench in "${benches[@]}"; do
        if [[ ! " ${all[*]} " == *" $bench "* ]]; then
            echo "bench: no benchmark program '$bench'; there are: ${all[*]}" >&2
            exit 1
        fi
    done
else
    benches=("${all[@]}")
fi

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSOLTARA_SANITIZE=OFF -DSOLTARA_WERROR=OFF -DSOLTARA_TESTS=OFF -DSOLTARA_BENCH=ON
cmake --build build-release --parallel "$(nproc)" --target "${benches[@]}"

export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
failed=()
for bench in "${benches[@]}"; do
    echo
    echo "=== $bench"
    if ! "build-release/bin/$bench"; then
        failed+=("$bench")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "bench: these programs failed: ${failed[*]}" >&2
    exit 1
fi
