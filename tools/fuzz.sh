#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) in build-fuzz/ and runs each one for a
# bounded time, starting from its seed corpus in fuzz/corpus/<target>/. The test command runs
# it too, for a short time per target, so that a broken fuzz build or property fails there.
#
#   tools/fuzz.sh [seconds per target, default 60] [target ...]
#
# New inputs go to build-fuzz/corpus/<target>/ (the repository's seeds stay as they are);
# a crashing input is written to build-fuzz/crashes/<target>/ and ends the script with status
# 1. Keep such an input in fuzz/corpus/<target>/ once its fault is fixed: the normal test
# command then runs it through the same entry point.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true

tools/deps.sh

# clang-16: clang-14 cannot compile GCC 12's <ranges>, which the code uses.
CC=clang-16 CXX=clang++-16 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQB_FUZZ=ON -DQB_TESTS=OFF -DQB_BENCH=OFF -DQB_GUI=OFF
targets=("$@")
if ((${#targets[@]} == 0)); then
    for dir in fuzz/corpus/*/; do
        name=$(basename "$dir")
        if grep -Eq "^ *fuzz_target\(${name} " fuzz/CMakeLists.txt; then
            targets+=("$name")
        fi
    done
fi
fuzzers=()
for t in "${targets[@]}"; do fuzzers+=("${t}_fuzzer"); done
cmake --build build-fuzz -j "$(nproc)" --target "${fuzzers[@]}"

# One target's run from its corpus; its verdict goes to build-fuzz/<target>.status.
fuzz_one() {
    local t=$1
    local max_len=8192
    # A whole setup file's text runs to some 15 KB; the other inputs are short.
    if [ "$t" = setup_file ]; then max_len=32768; fi
    mkdir -p "build-fuzz/corpus/$t" "build-fuzz/crashes/$t"
    if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "build-fuzz/bin/${t}_fuzzer" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
            -rss_limit_mb=1024 -print_final_stats=1 -artifact_prefix="build-fuzz/crashes/$t/" \
            "build-fuzz/corpus/$t" "fuzz/corpus/$t" 2>"build-fuzz/$t.log"; then
        echo 0 >"build-fuzz/$t.status"
    else
        echo 1 >"build-fuzz/$t.status"
    fi
}

# Each fuzzer is one process: the targets run side by side, one a core.
for t in "${targets[@]}"; do
    rm -f "build-fuzz/$t.status"
    while (($(jobs -rp | wc -l) >= $(nproc))); do wait -n || true; done
    echo "== $t: ${seconds} s" >&2
    fuzz_one "$t" &
done
wait

status=0
for t in "${targets[@]}"; do
    if [ "$(cat "build-fuzz/$t.status" 2>/dev/null)" != 0 ]; then
        tail -n 40 "build-fuzz/$t.log" >&2
        echo "== $t: FAILED, see build-fuzz/$t.log and build-fuzz/crashes/$t/" >&2
        status=1
    fi
    echo "== $t:" >&2
    grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|#[0-9]+ *DONE)' \
        "build-fuzz/$t.log" >&2 || true
done
exit $status
