#!/usr/bin/env bash
# Cross-builds tagwright.exe with MinGW-w64 against the Qt (and Tesseract) built for Windows
# in the shared toolchains folder, and deploys it into build-win64/Tagwright: the program, the
# Qt DLLs it uses, the Windows platform plugin and the Windows style plugin (the native look of
# drop-downs and buttons), the MinGW runtime, Tesseract's DLLs and tessdata/eng.traineddata. The archives are unpacked once into build-win64/.
# Without the toolchains folder it fails, saying where it looked, unless TAGWRIGHT_SKIP_WINDOWS=1
# (scripts/windows-toolchains.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
REPO="$PWD"
BUILD="$REPO/build-win64"
DEPLOY="$BUILD/Tagwright"

. scripts/windows-toolchains.sh
tw_require_toolchains build-windows
TOOLCHAINS="$TW_TOOLCHAINS"

mkdir -p "$BUILD"
[ -d "$BUILD/qt6-mingw" ] || tar -xJf "$TOOLCHAINS/qt6.4.2-mingw-w64-x86_64.tar.xz" -C "$BUILD"
TESS_DIR=""
if [ -f "$TOOLCHAINS/tesseract5.3.0-mingw-w64-x86_64.tar.xz" ]; then
  [ -d "$BUILD/tess-mingw" ] ||
    tar -xJf "$TOOLCHAINS/tesseract5.3.0-mingw-w64-x86_64.tar.xz" -C "$BUILD"
  TESS_DIR="$BUILD/tess-mingw"
else
  echo "build-windows: no Tesseract for MinGW-w64 in $TOOLCHAINS; building without it."
fi

# nlohmann/json is header-only: its headers and CMake package are staged in a prefix of their
# own, so that the cross build never sees the host's /usr/include.
JSON="$BUILD/json-prefix"
if [ ! -d "$JSON/share/cmake/nlohmann_json" ]; then
  mkdir -p "$JSON/include" "$JSON/share/cmake"
  cp -r /usr/include/nlohmann "$JSON/include/"
  cp -r /usr/share/cmake/nlohmann_json "$JSON/share/cmake/"
fi

LAUNCHER=()
if command -v ccache >/dev/null; then
  # Paths below the checkout's folder are hashed relative to it, so any clone shares the cache.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd "$REPO/.." && pwd)}"
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release "${LAUNCHER[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$REPO/cmake/mingw-w64-qt6.cmake" \
    -DTW_QT_MINGW_DIR="$BUILD/qt6-mingw" -DTW_TESSERACT_MINGW_DIR="$TESS_DIR" \
    -DTW_MINGW_EXTRA_PREFIXES="$JSON" \
    -DTW_BUILD_TESTS=OFF -DTW_BUILD_BENCHMARKS=OFF >/dev/null
# tw-wine-driver drives the program in the Wine tests; it needs Tesseract.
TARGETS=(tagwright)
[ -z "$TESS_DIR" ] || TARGETS+=(tw-wine-driver)
cmake --build "$BUILD" --target "${TARGETS[@]}" -j2

# Deploy: what windeployqt would copy for this program, and nothing else: no image format
# plugins (the program reads and writes only PNG, which Qt has built in), no translations.
QT_BIN="$BUILD/qt6-mingw/bin"
MINGW_GCC=/usr/lib/gcc/x86_64-w64-mingw32/12-posix
rm -rf "$DEPLOY"
mkdir -p "$DEPLOY/platforms" "$DEPLOY/styles"
cp "$BUILD/tagwright.exe" "$DEPLOY/"
cp "$QT_BIN/Qt6Core.dll" "$QT_BIN/Qt6Gui.dll" "$QT_BIN/Qt6Widgets.dll" \
   "$QT_BIN/Qt6SerialPort.dll" "$DEPLOY/"
cp "$BUILD/qt6-mingw/plugins/platforms/qwindows.dll" "$DEPLOY/platforms/"
cp "$BUILD/qt6-mingw/plugins/styles/qwindowsvistastyle.dll" "$DEPLOY/styles/"
cp "$MINGW_GCC/libstdc++-6.dll" "$MINGW_GCC/libgcc_s_seh-1.dll" \
   /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$DEPLOY/"
if [ -n "$TESS_DIR" ]; then
  cp "$TESS_DIR/bin/libtesseract53.dll" "$TESS_DIR/bin/libleptonica-1.82.0.dll" "$DEPLOY/"
  mkdir -p "$DEPLOY/tessdata"
  cp /usr/share/tesseract-ocr/5/tessdata/eng.traineddata "$DEPLOY/tessdata/"
fi
# Debug information stays in the build tree; the folder carries stripped binaries.
find "$DEPLOY" -name "*.exe" -o -name "*.dll" | xargs x86_64-w64-mingw32-strip --strip-unneeded
echo "build-windows: $DEPLOY"
