#!/usr/bin/env bash
# Installs what is missing, builds Tagwright (arguments go to CMake) and runs every test: the
# native tests under CTest, then the Windows platform tests cross-compiled with MinGW-w64
# under Wine, the whole Windows program under Wine, the Windows packages installed, upgraded
# and uninstalled under Wine, the native tests again under the sanitizers, and a short run of
# every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh "$@"
ctest --test-dir build --output-on-failure -j2
./scripts/test-win32.sh
./scripts/test-windows.sh
./scripts/package-windows.sh
./scripts/test-sanitizers.sh
./scripts/fuzz.sh
