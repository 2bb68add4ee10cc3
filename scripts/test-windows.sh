#!/usr/bin/env bash
# Builds the Windows program (scripts/build-windows.sh) and runs it under Wine on a virtual
# display, driven by tw-wine-driver (tests/windows):
# 1. its main window appears, the hotkey is registered, the capability strip (read with
#    Tesseract) shows the hotkey available and Best Practice's registry value there (set empty,
#    as when no record is open), and closing the window ends the program;
# 2. a hotkey capture and print (in a prefix with Arial, Segoe UI and Consolas stand-ins,
#    scripts/wine-fonts.sh): the printer simulator runs natively on a pseudo-terminal that
#    Wine's COM5 links to, Best Practice's CurrentPatient is set in Wine's registry, a patient
#    window with a date-of-birth field is in front when Ctrl+F12 is pressed, the quick-label
#    popup appears, Enter prints, and the label, the audit row and the remembered port are
#    checked, and the printed page is compared with the native build's page for the same
#    details (tools/label-compare: same size, name band and date line within 2 dots);
# 3. OCR of a real window: with no registry value and a window that only draws the patient's
#    name and date of birth, the capture falls back to OCR; Windows OCR is missing under Wine
#    and Tesseract reads the window; Esc closes the popup without a print;
# 4. without Tesseract's DLLs the program still starts and closes.
# Without the toolchains it fails, unless TAGWRIGHT_SKIP_WINDOWS=1 (scripts/windows-toolchains.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/windows-toolchains.sh
tw_require_toolchains test-windows
./scripts/build-windows.sh
if [ ! -f build-win64/tw-wine-driver.exe ]; then
  echo "test-windows: no Tesseract for MinGW-w64 in $TW_TOOLCHAINS, so no driver to read the" \
       "program's windows: the Wine tests of the Windows program cannot run." >&2
  exit 1
fi
# The printer simulator and the label comparison are native programs.
if [ ! -x build/tools/printer-sim/tagwright-printer-sim ] ||
   [ ! -x build/tools/label-compare/tagwright-label-compare ]; then
  [ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target tagwright-printer-sim tagwright-label-compare
fi

BUILD="$PWD/build-win64"
WINE=/usr/lib/wine/wine64
command -v wine64 >/dev/null && WINE=wine64
WINESERVER=/usr/lib/wine/wineserver64
command -v wineserver >/dev/null && WINESERVER=wineserver
export WINEPREFIX="$BUILD/wineprefix" WINEDEBUG=-all
# Arial, Segoe UI and Consolas stand-ins, as a Windows PC has them.
./scripts/wine-fonts.sh "$WINEPREFIX"
# The program keeps its files beside itself: each run starts from a fresh copy of the folder.
RUN="$BUILD/wine-run"
fresh_run_folder() {
  rm -rf "$RUN"
  cp -r "$BUILD/Tagwright" "$RUN"
  # The driver uses the program's Tesseract DLLs and data.
  cp "$BUILD/tw-wine-driver.exe" "$RUN/"
}
fresh_run_folder
MAIN="Tagwright v19.3 - Pathology Label Printer"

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
  cd "$1" || exit 1
  "$2" reg add "HKCU\\Software\\Best Practice Software\\Best Practice\\General" \
      /v CurrentPatient /t REG_SZ /d "" /f >/dev/null || exit 1
  "$2" tagwright.exe >"$3" 2>&1 &
  program=$!
  "$2" "$4" wait "$5" && "$2" "$4" read-bottom "$5" 40 tessdata >"$3.strip" &&
    "$2" "$4" close-program "$5"
  helper=$?
  wait $program
  timeout 30 "$6" -w
  exit $helper' _ "$RUN" "$WINE" "$OUT" "$RUN/tw-wine-driver.exe" "$MAIN" "$WINESERVER"
helper_status=$?
set -e
# Windows writes the program's line ends as CR LF.
sed -i 's/\r$//' "$OUT"
echo "--- program output:"; cat "$OUT"; echo "---"
check "main window appeared and closing it ended the program" test $helper_status -eq 0
check "start-up line" grep -qxF "[App] Tagwright v19.3 starting" "$OUT"
check "hotkey registered" grep -qxF "[F12 Hotkey] Registered Ctrl+F12 successfully" "$OUT"
echo "--- capability strip, read with Tesseract:"; tail -n 1 "$OUT.strip" || true
# Tesseract may read a blank into the key name ("Ctrl+F 12").
check "capability strip: hotkey available" grep -qE "F ?12 \[OK\]" "$OUT.strip"
check "capability strip: Best Practice's registry value there" grep -qF "BPreg [OK]" "$OUT.strip"
echo "test-windows: main window test took $((SECONDS - START)) s"

# A hotkey capture and its print on the simulator through COM5.
fresh_run_folder
OUT="$BUILD/wine-hotkey-print.out"
SIM_LOG="$BUILD/wine-printer-sim.log"
LABELS="$BUILD/wine-labels"
rm -rf "$LABELS"
mkdir -p "$LABELS"
build/tools/printer-sim/tagwright-printer-sim --out "$LABELS" >"$SIM_LOG" 2>&1 &
SIM=$!
trap 'kill $SIM 2>/dev/null || true' EXIT
for _ in $(seq 300); do grep -q "^Printer simulator on " "$SIM_LOG" && break; sleep 0.1; done
PTY="$(sed -n 's/^Printer simulator on //p' "$SIM_LOG")"
[ -n "$PTY" ] || { cat "$SIM_LOG"; echo "test-windows: the printer simulator did not start"; exit 1; }
mkdir -p "$WINEPREFIX/dosdevices"
ln -sfn "$PTY" "$WINEPREFIX/dosdevices/com5"
printf '{\n  "com_port": "COM5"\n}\n' >"$RUN/settings.json"
START=$SECONDS
set +e
# Wine's registry is written inside the virtual display's session: a Wine started without a
# display would leave the session without one for the program.
timeout 240 xvfb-run -a bash -c '
  run=$1 wine=$2 out=$3 driver=$4 main=$5
  "$wine" reg add "HKCU\\Software\\Best Practice Software\\Best Practice\\General" \
      /v CurrentPatient /t REG_SZ /d "SAMPLE, Olivia Grace" /f >/dev/null || exit 1
  cd "$run" && "$wine" tagwright.exe >"$out" 2>&1 &
  program=$!
  # The label prints beside the window: the program is closed once the print'"'"'s audit row
  # is there, as closing during a print asks whether to stop it.
  wait_for_row() {
    for _ in $(seq 600); do
      grep -q ",hotkey," "$run/audit_log.csv" 2>/dev/null && return 0
      sleep 0.2
    done
    echo "no audit row after 120 s"
    return 1
  }
  "$wine" "$driver" wait "$main" &&
    "$wine" "$driver" patient "Best Practice - SAMPLE, Olivia Grace" "D.O.B.:" "14/07/1962" ctrl+f12 \
        "Quick label - check details" &&
    "$wine" "$driver" keys enter &&
    "$wine" "$driver" gone "Quick label - check details" 120 &&
    wait_for_row &&
    "$wine" "$driver" close-program "$main"
  helper=$?
  wait $program
  timeout 30 "$6" -w
  exit $helper' _ "$RUN" "$WINE" "$OUT" "$RUN/tw-wine-driver.exe" "$MAIN" "$WINESERVER"
helper_status=$?
set -e
kill $SIM 2>/dev/null || true
sed -i 's/\r$//' "$OUT"
echo "--- program output:"; cat "$OUT"; echo "--- simulator:"; grep -v '^send ' "$SIM_LOG"; echo "---"
check "hotkey, popup, Enter and close went through" test $helper_status -eq 0
check "registry name taken" grep -qxF "[BPreg] Using registry patient: 'Sample, Olivia Grace'" "$OUT"
check "date of birth read from the window's controls" \
  grep -qxF "[DOB scrape] Got DOB from EnumChildWindows: 14/07/1962" "$OUT"
check "printed on COM5" grep -qxF "[Print] OK on COM5" "$OUT"
check "the density request came first after the wake-up probes" \
  bash -c "grep '^recv ' '$SIM_LOG' | grep -v 'GET_INFO\|HEARTBEAT' | head -1 | grep -q '^recv SET_LABEL_DENSITY '"
check "the simulator received the whole label" grep -q '^label 1 printed: .* 0 missing' "$SIM_LOG"
check "the label printed has the size of last_label.png" bash -c \
  "[ \"\$(file -b '$LABELS/label-0001.png' | grep -o '[0-9]* x [0-9]*')\" = \
     \"\$(file -b '$RUN/last_label.png' | grep -o '[0-9]* x [0-9]*')\" ]"
echo "--- the printed page against the native build's page for the same details:"
compare_status=0
QT_QPA_PLATFORM=offscreen build/tools/label-compare/tagwright-label-compare \
  "$LABELS/label-0001.png" "Sample, Olivia Grace" "14/07/1962" \
  >"$BUILD/wine-label-compare.out" 2>&1 || compare_status=$?
cat "$BUILD/wine-label-compare.out"
check "the printed page matches the native page (size, name band, date line)" \
  test $compare_status -eq 0
check "audit row of the hotkey print" \
  grep -qE '^[0-9T:-]+,"Sample, Olivia Grace",14/07/1962,hotkey,yes,'$'\r''?$' "$RUN/audit_log.csv"
check "the port that worked is remembered" grep -qF '"last_good_port": "COM5"' "$RUN/settings.json"
echo "test-windows: hotkey print test took $((SECONDS - START)) s"

# OCR capture of a window that only draws its texts.
fresh_run_folder
OUT="$BUILD/wine-ocr.out"
START=$SECONDS
set +e
timeout 240 xvfb-run -a bash -c '
  run=$1 wine=$2 out=$3 driver=$4 main=$5
  "$wine" reg delete "HKCU\\Software\\Best Practice Software" /f >/dev/null 2>&1
  cd "$run" && "$wine" tagwright.exe >"$out" 2>&1 &
  program=$!
  "$wine" "$driver" wait "$main" &&
    "$wine" "$driver" painted-patient "" "SAMPLE, Olivia Grace" "DOB: 14/07/1962" ctrl+f12 \
        "Quick label - check details" &&
    "$wine" "$driver" keys escape &&
    "$wine" "$driver" gone "Quick label - check details" 30 &&
    "$wine" "$driver" close-program "$main"
  helper=$?
  wait $program
  timeout 30 "$6" -w
  exit $helper' _ "$RUN" "$WINE" "$OUT" "$RUN/tw-wine-driver.exe" "$MAIN" "$WINESERVER"
helper_status=$?
set -e
sed -i 's/\r$//' "$OUT"
echo "--- program output:"; cat "$OUT"; echo "---"
check "hotkey, popup, Esc and close went through" test $helper_status -eq 0
check "Windows OCR reported missing" grep -qF "[OCR] Windows.Media.Ocr unavailable/failed: " "$OUT"
check "Tesseract read the window" grep -qE '^\[OCR\] Tesseract: [0-9]+ lines$' "$OUT"
check "name and date of birth from OCR" \
  grep -qxF "[OCR] Using OCR capture: name='Olivia Grace Sample' dob='14/07/1962'" "$OUT"
check "Esc closed the popup without a print" test ! -e "$RUN/audit_log.csv"
echo "test-windows: OCR capture test took $((SECONDS - START)) s"

# Without Tesseract's DLLs (an install that lost them) the program still starts and closes:
# the library is loaded only by a capture that reads the screen. The driver, which reads with
# Tesseract itself, runs from a folder of its own.
fresh_run_folder
DRIVER_DIR="$BUILD/wine-driver"
rm -rf "$DRIVER_DIR"
mkdir -p "$DRIVER_DIR"
cp "$RUN"/*.dll "$DRIVER_DIR/"
mv "$RUN/tw-wine-driver.exe" "$DRIVER_DIR/"
rm "$RUN"/libtesseract*.dll "$RUN"/libleptonica*.dll
OUT="$BUILD/wine-no-tesseract.out"
set +e
timeout 180 xvfb-run -a bash -c '
  cd "$1" || exit 1
  "$2" tagwright.exe >"$3" 2>&1 &
  program=$!
  "$2" "$4" wait "$5" && "$2" "$4" close-program "$5"
  helper=$?
  wait $program
  timeout 30 "$6" -w
  exit $helper' _ "$RUN" "$WINE" "$OUT" "$DRIVER_DIR/tw-wine-driver.exe" "$MAIN" "$WINESERVER"
helper_status=$?
set -e
sed -i 's/\r$//' "$OUT"
check "without Tesseract's DLLs the program starts and closes" test $helper_status -eq 0
check "without Tesseract's DLLs: start-up line" \
  grep -qxF "[App] Tagwright v19.3 starting" "$OUT"

if [ $failures -gt 0 ]; then
  echo "test-windows: $failures check(s) failed"
  exit 1
fi
echo "test-windows: all checks passed"
