#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs them.
#   scripts/fuzz.sh all [SECONDS]      every target for SECONDS each (default 60)
#   scripts/fuzz.sh TARGET [SECONDS]   one target, e.g. ini_document or fuzz_ini_document
#   scripts/fuzz.sh [SECONDS]          the same as "all"
#   scripts/fuzz.sh list               the target names
# Each target grows its corpus in build-fuzz/corpus/TARGET and starts from the committed seeds in
# tests/fuzz_corpus/TARGET (and the dictionary tests/fuzz_corpus/TARGET.dict when there is one).
# Findings (crash-*, leak-*, timeout-*) are written to build-fuzz/findings/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(frame_decoder firmware_file lut_compiler ini_document answer_fields command_line pass_phrases
         request_assembler remote_program)

which="${1:-all}"
seconds="${2:-60}"
if [[ "$which" =~ ^[0-9]+$ ]]; then
    seconds="$which"
    which=all
fi
if [ "$which" = list ]; then
    printf '%s\n' "${targets[@]}"
    exit 0
fi
if [ "$which" = all ]; then
    selected=("${targets[@]}")
else
    which="${which#fuzz_}"
    if [[ ! " ${targets[*]} " =~ " $which " ]]; then
        echo "fuzz.sh: unknown target \"$which\"; known: ${targets[*]}" >&2
        exit 2
    fi
    selected=("$which")
fi

scripts/install-deps.sh

CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSOLTARA_FUZZ=ON -DSOLTARA_SANITIZE=ON -DSOLTARA_TESTS=ON -DSOLTARA_BENCH=OFF

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
# A small quarantine reuses memory that is already mapped, no fill of each new block, and no stack
# kept per block: together they more than double the executions per second of the parsers (page
# faults, memset and stack storage were more than half of the time). A finding still shows where it
# happened; run its input through the target again without these options for the allocation and
# free stacks.
export ASAN_OPTIONS="quarantine_size_mb=16:max_malloc_fill_size=0:malloc_context_size=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

for target in "${selected[@]}"; do
    cmake --build build-fuzz --target "fuzz_$target"
    # Absolute: the program-level target works in a temporary folder of its own.
    corpus="$PWD/build-fuzz/corpus/$target"
    findings="$PWD/build-fuzz/findings/$target"
    mkdir -p "$corpus" "$findings"
    options=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/")
    case "$target" in
        lut_compiler) options+=(-max_len=65536) ;;  # 8193 of the shortest lines that compile, to reach the table's end
        request_assembler) options+=(-max_len=4096) ;;  # runs of one byte reach the longest request kept
        remote_program) options+=(-max_len=4096 -timeout=120) ;;  # a whole program: slow per input
        command_line) options+=(-max_len=256) ;;  # a dozen arguments and more; longer inputs only cost time
        ini_document) options+=(-max_len=2048) ;;  # four edits and a file of many entries
        *) options+=(-max_len=4096) ;;
    esac
    seeds=()
    if [ -d "tests/fuzz_corpus/$target" ]; then
        seeds=("$PWD/tests/fuzz_corpus/$target")
    fi
    if [ -f "tests/fuzz_corpus/$target.dict" ]; then
        options+=(-dict="$PWD/tests/fuzz_corpus/$target.dict")
    fi
    echo "== fuzz_$target for ${seconds}s"
    "build-fuzz/bin/fuzz_$target" "${options[@]}" "$corpus" "${seeds[@]}"
done
