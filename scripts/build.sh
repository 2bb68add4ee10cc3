#!/usr/bin/env bash
# Configures and builds Tagwright in build/ (Release with debug info); further arguments go to
# CMake.
#   --lean            only the program, the printer simulator and the port tool: tests and
#                     benchmarks off (scripts/run.sh); without it, everything is built
#   --configure-only  configure, build nothing
# TW_BUILD_DIR names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${TW_BUILD_DIR:-build}"
parts=(-DTW_BUILD_TESTS=ON -DTW_BUILD_BENCHMARKS=ON)
configure_only=0
cmake_args=()
for arg in "$@"; do
  case "$arg" in
    --lean) parts=(-DTW_BUILD_TESTS=OFF -DTW_BUILD_BENCHMARKS=OFF) ;;
    --configure-only) configure_only=1 ;;
    *) cmake_args+=("$arg") ;;
  esac
done
launcher=()
if command -v ccache >/dev/null; then
  # Checkouts side by side share the cache: paths below their common folder are hashed
  # relative to it.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# The parts come first, so that an explicit -DTW_BUILD_...=... among the arguments wins.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  "${parts[@]}" "${cmake_args[@]}" >/dev/null
[ $configure_only -eq 1 ] || cmake --build "$BUILD_DIR"
