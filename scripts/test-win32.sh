#!/usr/bin/env bash
# Cross-compiles the Windows platform library and its tests with MinGW-w64 and runs them
# under Wine, with a virtual X display (the window and hotkey tests need one).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/windows-toolchains.sh
tw_require_toolchains test-win32
# Tesseract's MinGW build, when the toolchains have it: its test reads a screen with it.
TESS_ARCHIVE="$TW_TOOLCHAINS/tesseract5.3.0-mingw-w64-x86_64.tar.xz"
TOOLCHAIN_OPTIONS=()
if [ -f "$TESS_ARCHIVE" ]; then
  mkdir -p build-win32
  [ -d build-win32/tess-mingw ] || tar -xJf "$TESS_ARCHIVE" -C build-win32
  TOOLCHAIN_OPTIONS=(-DTW_TESSERACT_MINGW_DIR="$PWD/build-win32/tess-mingw")
fi
# Qt Core's MinGW build: the hotkey listener's test uses it.
QT_ARCHIVE="$TW_TOOLCHAINS/$TW_QT_ARCHIVE"
if [ -f "$QT_ARCHIVE" ]; then
  mkdir -p build-win32
  [ -d build-win32/qt6-mingw ] || tar -xJf "$QT_ARCHIVE" -C build-win32
  TOOLCHAIN_OPTIONS+=(-DTW_QT_MINGW_DIR="$PWD/build-win32/qt6-mingw")
fi
cmake -S . -B build-win32 -G Ninja -DTW_WIN32_PLATFORM_ONLY=ON "${TOOLCHAIN_OPTIONS[@]}" \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-win32
xvfb-run -a ctest --test-dir build-win32 --output-on-failure
