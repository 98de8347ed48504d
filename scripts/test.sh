#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with sanitizers and warnings as errors,
# runs every test headless.
# The exit status is the verdict.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# Formatting first: it takes seconds, the build takes minutes. Debian's clang-format is version 14,
# the version the repository's files are formatted with; others wrap some lines differently.
clang_format=clang-format
if command -v clang-format-14 >/dev/null 2>&1; then
    clang_format=clang-format-14
fi
if ! "$clang_format" --version 2>/dev/null | grep -q 'version 14\.'; then
    echo "test: the format check needs clang-format 14, found: $("$clang_format" --version 2>&1 | head -n 1)" >&2
    exit 1
fi
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ ${#sources[@]} -eq 0 ]; then
    echo "test: git lists no C++ files; run this script inside a clone of the repository" >&2
    exit 1
fi
format_report="$(mktemp)"
trap 'rm -f "$format_report"' EXIT
if ! "$clang_format" --dry-run --Werror "${sources[@]}" 2>"$format_report"; then
    differing="$(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/  \1/p' \
        "$format_report" | sort -u)"
    if [ -z "$differing" ]; then
        cat "$format_report" >&2
        echo "test: $clang_format could not check the files" >&2
        exit 1
    fi
    echo "test: these files differ from the repository's .clang-format:" >&2
    echo "$differing" >&2
    echo "test: format them with: $clang_format -i <file>..." >&2
    exit 1
fi

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DSOLTARA_SANITIZE=ON -DSOLTARA_WERROR=ON -DSOLTARA_TESTS=ON -DSOLTARA_BENCH=ON
cmake --build build-test --parallel "$(nproc)"
ctest --test-dir build-test --output-on-failure --parallel "$(nproc)"
