#!/usr/bin/env bash
# Runs a program (Tagwright, by scripts/run.sh) on a virtual X display of its own that other
# programs can reach: prints the display and its authority file, then, once the program's main
# window is up, a ready line with the commands for a screenshot and for sending keys. Ctrl+C
# (or SIGTERM, or `run.sh --stop`) asks the program to close as its window's close button
# does, waits for it, and only then ends the display.
#
#   run-headless.sh STATE_FILE WINDOW_TITLE PROGRAM [ARGUMENTS...]
#
# STATE_FILE gets DISPLAY=... and XAUTHORITY=... lines while the display lives (what
# `run.sh --stop` reads); the authority file is STATE_FILE's name with .xauth.
set -uo pipefail
state="${1:?state file}" title="${2:?window title}"
shift 2
auth="${state%.*}.xauth"

# The server picks its display itself (-displayfd), so that displays started at the same time
# by other runs or tests never race for one number. It reads its cookie from the authority
# file at start; the client's entry, which names the display, is added once the number is known.
cookie="$(mcookie)"
rm -f "$auth"
: >"$auth"
xauth -q -f "$auth" add ":65534" . "$cookie" # until the display is known
number_file="$(mktemp)"
# A session of its own: Ctrl+C reaches this script and the program, never the display.
setsid Xvfb -displayfd 3 -screen 0 1280x800x24 -auth "$auth" -nolisten tcp \
  3>"$number_file" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$number_file" ] && break; sleep 0.1; done
number="$(head -n 1 "$number_file")"
rm -f "$number_file"
if [ -z "$number" ]; then
  echo "run: the virtual display did not start" >&2
  kill "$xvfb" 2>/dev/null
  exit 1
fi
display=":$number"
xauth -q -f "$auth" add "$display" . "$cookie"
[ "$display" = ":65534" ] || xauth -q -f "$auth" remove ":65534"
export DISPLAY="$display" XAUTHORITY="$auth"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
if ! xdpyinfo >/dev/null 2>&1; then
  echo "run: the virtual display $display did not start" >&2
  kill "$xvfb" 2>/dev/null
  exit 1
fi
printf 'DISPLAY=%s\nXAUTHORITY=%s\n' "$display" "$auth" >"$state"
echo "Virtual display: DISPLAY=$display XAUTHORITY=$auth"

program_pid=""
stopping=0
# Ctrl+C and SIGTERM: the program is asked to close (a terminal's Ctrl+C reaches it as well; a
# second request is ignored by it), and the display ends after it.
stop() {
  stopping=1
  [ -z "$program_pid" ] || kill -TERM "$program_pid" 2>/dev/null
}
trap stop INT TERM

"$@" &
program_pid=$!
# The ready line once the main window is mapped.
(
  for _ in $(seq 300); do
    kill -0 "$program_pid" 2>/dev/null || exit 0
    if xwininfo -root -tree 2>/dev/null | grep -qF "\"$title\""; then
      echo "Ready: Tagwright's window is on $display. Screenshot:" \
           "DISPLAY=$display XAUTHORITY=$auth xwd -root -silent | convert xwd:- screenshot.png;" \
           "keys: DISPLAY=$display XAUTHORITY=$auth xdotool key ctrl+F12." \
           "Stop: Ctrl+C or ./scripts/run.sh --stop"
      exit 0
    fi
    sleep 0.1
  done
) &
watcher=$!
# `wait` returns early when a trapped signal arrives: wait again until the program has ended,
# then once more for its status, which the shell keeps.
while kill -0 "$program_pid" 2>/dev/null; do
  wait "$program_pid"
done
wait "$program_pid"
status=$?
kill "$watcher" 2>/dev/null
wait "$watcher" 2>/dev/null
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
rm -f "$state" "$auth"
[ $stopping -eq 0 ] || echo "run: Tagwright closed (status $status); the virtual display $display ended."
exit $status
