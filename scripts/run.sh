#!/usr/bin/env bash
# Installs what running needs, builds only the program, the printer simulator and the port tool
# (no tests, no benchmarks: scripts/test.sh builds those) and starts Tagwright. When no USB
# serial device is attached, the printer simulator stands in for the printer: Tagwright is
# pointed at its pseudo-terminal, and every label it prints is written as a PNG to
# build/printed-labels/ (numbered on from the labels already there).
#
#   run.sh --port PORT   prints on PORT instead (a simulator started by hand, such as
#                        /dev/pts/3, or a printer's device): no simulator is started
#   run.sh --stop        closes the Tagwright a run command started (from another terminal;
#                        Ctrl+C in the run's own terminal does the same)
#
# Without a display it runs Tagwright on a virtual one (scripts/run-headless.sh), and prints
# that display and its authority file, then a ready line once the main window is up.
set -euo pipefail
cd "$(dirname "$0")/.."
APP_FOLDER=build/src
# The virtual display of a headless run, for --stop and for other programs.
RUN_STATE=build/run-display.env
given_port=""
case "${1:-}" in
  --port) given_port="${2:?run.sh --port needs a port, such as /dev/pts/3}" ;;
  --stop)
    # The program finds its running copy by a lock per display: the run's display, if it has one.
    if [ -f "$RUN_STATE" ]; then
      set -a; . "$RUN_STATE"; set +a
    fi
    exec "$APP_FOLDER/tagwright" --quit ;;
  "") ;;
  *) echo "usage: $0 [--port PORT | --stop]" >&2; exit 2 ;;
esac
./scripts/install-deps.sh run
first_build=0
[ -f build/build.ninja ] || first_build=1
started=$(date +%s)
./scripts/build.sh --lean
took=$(($(date +%s) - started))
if [ $first_build -eq 1 ]; then
  echo "First build took ${took} s."
else
  echo "Build took ${took} s."
fi

SIM=build/tools/printer-sim/tagwright-printer-sim
SET_PORT=build/tools/set-port/tagwright-set-port
sim_pid=""
cleanup() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true; }
trap cleanup EXIT

if [ -n "$given_port" ]; then
    "$SET_PORT" "$APP_FOLDER" "$given_port"
    echo "Printing on $given_port."
elif compgen -G "/dev/ttyUSB*" >/dev/null || compgen -G "/dev/ttyACM*" >/dev/null; then
    # A printer may be attached: automatic choice, unless an earlier run pointed at the simulator.
    "$SET_PORT" "$APP_FOLDER" Auto --if-prefix /dev/pts/
else
    mkdir -p build/printed-labels
    # A session of its own: Ctrl+C closes Tagwright first, and the simulator after it.
    setsid "$SIM" --quiet --out build/printed-labels > build/printer-sim.log 2>&1 &
    sim_pid=$!
    port=""
    for _ in $(seq 50); do
        port=$(sed -n 's/^Printer simulator on //p' build/printer-sim.log)
        [ -n "$port" ] && break
        sleep 0.1
    done
    [ -n "$port" ] || { cat build/printer-sim.log >&2; echo "printer simulator did not start" >&2; exit 1; }
    "$SET_PORT" "$APP_FOLDER" "$port"
    echo "No printer attached: printing on the printer simulator at $port."
    echo "Printed labels appear in build/printed-labels/ (simulator log: build/printer-sim.log)."
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting Tagwright on a virtual display (Xvfb)."
    # Qt's X11 plugin, where the Ctrl+F12 hotkey works.
    QT_QPA_PLATFORM=xcb ./scripts/run-headless.sh "$RUN_STATE" \
        "Tagwright v$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt) - Pathology Label Printer" \
        "$APP_FOLDER/tagwright"
else
    # Ctrl+C closes Tagwright as its window's close button does.
    trap '' INT
    "$APP_FOLDER/tagwright"
fi
