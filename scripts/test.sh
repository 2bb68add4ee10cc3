#!/usr/bin/env bash
# Installs what is missing, builds Tagwright (arguments go to CMake) and runs every test: the
# native tests under CTest, then the Windows platform tests cross-compiled with MinGW-w64
# under Wine, the whole Windows program under Wine, the Windows packages installed, upgraded
# and uninstalled under Wine, the native tests again under the sanitizers, and a short run of
# every fuzz target.
#
# The Windows tests need the Windows toolchains (scripts/windows-toolchains.sh): without them
# the run fails at once, saying where it looked, unless TAGWRIGHT_SKIP_WINDOWS=1 asks for a run
# without the Windows tests, whose last line then says "Windows tests skipped".
# TAGWRIGHT_TEST_DRY_RUN=1 prints the steps instead of running them.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/windows-toolchains.sh
windows=1
if [ -z "$TW_TOOLCHAINS" ]; then
  # Ends the run here unless the Windows tests were opted out of.
  (tw_require_toolchains test) >/dev/null
  windows=0
fi
step() {
  if [ "${TAGWRIGHT_TEST_DRY_RUN:-}" = 1 ]; then
    echo "would run: $*"
  else
    "$@"
  fi
}
step ./scripts/install-deps.sh
step ./scripts/build.sh "$@"
step ctest --test-dir build --output-on-failure -j2
if [ $windows -eq 1 ]; then
  step ./scripts/test-win32.sh
  step ./scripts/test-windows.sh
  step ./scripts/package-windows.sh
fi
step ./scripts/test-sanitizers.sh
step ./scripts/fuzz.sh
if [ $windows -eq 0 ]; then
  echo "Windows tests skipped: TAGWRIGHT_SKIP_WINDOWS=1 and no Windows toolchains in $TW_TOOLCHAINS_LOOKED"
fi
