#!/usr/bin/env bash
# Builds the Windows program (scripts/build-windows.sh) and runs it under Wine on a virtual
# display: its main window appears, the hotkey is registered, and closing the window ends the
# program. Skipped, with a message, where the shared toolchains folder is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/windows-toolchains.sh
if [ -z "$TW_TOOLCHAINS" ]; then
  echo "test-windows: no shared toolchains folder; the Wine tests of the Windows program are skipped."
  exit 0
fi
./scripts/build-windows.sh

BUILD="$PWD/build-win64"
WINE=/usr/lib/wine/wine64
command -v wine64 >/dev/null && WINE=wine64
export WINEPREFIX="$BUILD/wineprefix" WINEDEBUG=-all
# The program keeps its files beside itself: each run starts from a fresh copy of the folder.
RUN="$BUILD/wine-run"
rm -rf "$RUN"
cp -r "$BUILD/Tagwright" "$RUN"

failures=0
check() { # check <description> <command...>
  if "${@:2}"; then
    echo "ok   $1"
  else
    echo "FAIL $1"
    failures=$((failures + 1))
  fi
}

# The main window: it appears, and closing it ends the program.
OUT="$BUILD/wine-main-window.out"
START=$SECONDS
set +e
timeout 180 xvfb-run -a bash -c '
  cd "$1" && "$2" tagwright.exe >"$3" 2>&1 &
  program=$!
  "$2" "$4" "Tagwright v19.3 - Pathology Label Printer"
  helper=$?
  wait $program
  exit $helper' _ "$RUN" "$WINE" "$OUT" "$BUILD/tw-wine-main-window.exe"
helper_status=$?
set -e
# Windows writes the program's line ends as CR LF.
sed -i 's/\r$//' "$OUT"
echo "--- program output:"; cat "$OUT"; echo "---"
check "main window appeared and closing it ended the program" test $helper_status -eq 0
check "start-up line" grep -qxF "[App] Tagwright v19.3 starting" "$OUT"
check "hotkey registered" grep -qxF "[F12 Hotkey] Registered Ctrl+F12 successfully" "$OUT"
echo "test-windows: main window test took $((SECONDS - START)) s"

if [ $failures -gt 0 ]; then
  echo "test-windows: $failures check(s) failed"
  exit 1
fi
echo "test-windows: all checks passed"
