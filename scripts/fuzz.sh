#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers) and
# runs each one briefly. Any crash, hang or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${TW_FUZZ_SECONDS:-20}"
launcher=()
if command -v ccache >/dev/null; then
    # Paths below the checkout's folder are hashed relative to it, so any clone shares the cache.
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DCMAKE_CXX_COMPILER=clang++ -DTW_BUILD_FUZZERS=ON -DTW_BUILD_TESTS=OFF \
    -DTW_BUILD_BENCHMARKS=OFF >/dev/null
targets=$(sed -n 's/^fuzz_target://p' build-fuzz/fuzz-targets.txt 2>/dev/null || true)
[ -n "$targets" ] || { echo "no fuzz targets"; exit 0; }
cmake --build build-fuzz --target $targets
for t in $targets; do
    corpus="build-fuzz/corpus/$t"
    mkdir -p "$corpus"
    seeds=()
    [ -d "fuzz/seeds/$t" ] && seeds=("fuzz/seeds/$t") # read only: new inputs go to $corpus
    echo "== fuzzing $t for ${SECONDS_EACH}s"
    "build-fuzz/fuzz/$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=0 "$corpus" "${seeds[@]}" 2>&1 | tail -3
done
echo "fuzz: all targets ran clean"
