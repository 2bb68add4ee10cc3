#!/usr/bin/env bash
# Installs what is missing, builds Tagwright (arguments go to CMake) and runs every test: the
# native tests under CTest, then the Windows platform tests cross-compiled with MinGW-w64 under
# Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh "$@"
ctest --test-dir build --output-on-failure -j2
./scripts/test-win32.sh
./scripts/fuzz.sh
