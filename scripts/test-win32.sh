#!/usr/bin/env bash
# Cross-compiles the Windows platform library and its tests with MinGW-w64 and runs them
# under Wine, with a virtual X display (the window and hotkey tests need one).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-win32 -G Ninja -DTW_WIN32_PLATFORM_ONLY=ON \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-win32
xvfb-run -a ctest --test-dir build-win32 --output-on-failure
