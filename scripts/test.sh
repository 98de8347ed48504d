#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with sanitizers and warnings as errors,
# runs every test headless.
#   --tsan  builds with ThreadSanitizer instead (in build-tsan) and runs only the tests that start
#           threads: the end-to-end tests with the embedded virtual device and the login check.
# The exit status is the verdict.
set -euo pipefail
cd "$(dirname "$0")/.."

tsan=0
for arg in "$@"; do
    case "$arg" in
    --tsan) tsan=1 ;;
    *)
        echo "test: unknown option '$arg'; the only option is --tsan" >&2
        exit 2
        ;;
    esac
done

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

if [ "$tsan" -eq 1 ]; then
    # The soak tests drive no virtual device and run too long instrumented; of the program's own
    # tests only the login check starts a thread.
    tsan_targets=(sim_e2e_tests link_e2e_tests presentation_e2e_tests program_e2e_tests
        firmware_e2e_tests lut_e2e_tests recorder_e2e_tests shutdown_e2e_tests app_tests)
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DSOLTARA_TSAN=ON -DSOLTARA_WERROR=ON -DSOLTARA_TESTS=ON -DSOLTARA_BENCH=OFF
    cmake --build build-tsan --parallel "$(nproc)" --target "${tsan_targets[@]}"
    # The tests carry TSAN_OPTIONS (suppressions, exit code) themselves; see tests/CMakeLists.txt.
    # CTest runs each test case in a process of its own: after a test has started a child process
    # through QProcess, the sanitizer's view of the parent's locks is no longer reliable.
    status=0
    ctest --test-dir build-tsan --output-on-failure --parallel "$(nproc)" -L e2e -LE soak || status=1
    ctest --test-dir build-tsan --output-on-failure --parallel "$(nproc)" \
        -R '^(Login|LoginCheck|PassPhraseStore)\.' || status=1
    exit "$status"
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DSOLTARA_SANITIZE=ON -DSOLTARA_WERROR=ON -DSOLTARA_TESTS=ON -DSOLTARA_BENCH=ON
cmake --build build-test --parallel "$(nproc)"
ctest --test-dir build-test --output-on-failure --parallel "$(nproc)"
