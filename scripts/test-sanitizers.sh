#!/usr/bin/env bash
# Builds the native tests a second time with clang, under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs them all under CTest; then builds the tests that run
# more than one thread under ThreadSanitizer and runs those. Any sanitizer report fails the
# run. Build folders: build-asan/ and build-tsan/.
#   TW_SANITIZERS="asan tsan" (the default) chooses the runs; TW_JOBS the build's jobs (2).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS="${TW_JOBS:-2}"
RUNS="${TW_SANITIZERS:-asan tsan}"
launcher=()
if command -v ccache >/dev/null; then
    # Paths below the checkout's folder are hashed relative to it, so any clone shares the cache.
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

configure() { # build dir, sanitizer flags
    # Line tables are enough for the reports' stack traces and compile much faster than -g.
    local flags="-O1 -gline-tables-only -fno-omit-frame-pointer $2"
    cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE= \
        -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$2" -DCMAKE_SHARED_LINKER_FLAGS="$2" \
        -DTW_BUILD_TESTS=ON -DTW_BUILD_BENCHMARKS=OFF -DTW_BUILD_FUZZERS=OFF >/dev/null
}

# The tests whose programs run a second thread of ours: the printer simulator's, and the
# hotkey listener's hand-over where it is tested. Add a new threaded test here. (Qt's own
# threads, such as Bluetooth's, are not instrumented and would give false reports.)
THREADED_TESTS='printer_e2e|printer_sim|print_job|hotkey|f12|x11_platform'
# The end-to-end test on Qt's X11 plugin hands work between threads through Qt's own mutexes,
# which ThreadSanitizer cannot see in Debian's uninstrumented Qt (every queued call looks like
# a race); it runs under AddressSanitizer only. The X11 listener's own threads are checked by
# x11_platform_tests, which has no Qt.
TSAN_SKIP='x11_hotkey_print'

if [[ " $RUNS " == *" asan "* ]]; then
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every native test"
    configure build-asan "-fsanitize=address,undefined -fno-sanitize-recover=undefined"
    cmake --build build-asan -j"$JOBS"
    # Qt and fontconfig keep caches until the process ends; leaks are not checked.
    ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        ctest --test-dir build-asan --output-on-failure -j"$JOBS"
fi

if [[ " $RUNS " == *" tsan "* ]]; then
    echo "== ThreadSanitizer: the tests that run more than one thread"
    configure build-tsan "-fsanitize=thread"
    targets=$(ctest --test-dir build-tsan -N | sed -n 's/^ *Test *#[0-9]*: //p' |
        grep -E "$THREADED_TESTS" | grep -vE "$TSAN_SKIP" || true)
    [ -n "$targets" ] || { echo "no threaded tests"; exit 1; }
    cmake --build build-tsan -j"$JOBS" --target $targets
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp" \
        ctest --test-dir build-tsan --output-on-failure -j"$JOBS" -R "$THREADED_TESTS" -E "$TSAN_SKIP"
fi
echo "sanitizers: all runs clean"
