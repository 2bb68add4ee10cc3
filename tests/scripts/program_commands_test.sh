#!/usr/bin/env bash
# The program's commands for installers and scripts, on a copy of the built program (it keeps
# its files beside itself): a headless run that says its display and stops cleanly on Ctrl+C
# and on --quit; --move-data-from; --check-settings.
#   program_commands_test.sh REPO PROGRAM MAIN_WINDOW_TITLE
set -uo pipefail
repo="$1" program="$2" title="$3"
work="$(mktemp -d)"
run_pid=""
trap '[ -z "$run_pid" ] || kill -INT -- "-$run_pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
check() { # check <description> <command...>
  if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
app="$work/app"
mkdir -p "$app"
cp "$program" "$app/tagwright"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

# start_run <output file>: the run script in a process group of its own, as a terminal runs it;
# returns once the ready line is there.
start_run() { # start_run <output file> [program arguments...]
  run_out="$1"
  shift
  QT_QPA_PLATFORM=xcb setsid "$repo/scripts/run-headless.sh" "$work/run.env" "$title" \
    "$app/tagwright" "$@" >"$run_out" 2>&1 </dev/null &
  run_pid=$!
  for _ in $(seq 600); do grep -q "^Ready: " "$run_out" && return 0; sleep 0.1; done
  cat "$run_out"
  return 1
}
# finish_run: the run's exit status once it has ended (at most 20 s).
finish_run() {
  local status=124
  for _ in $(seq 200); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
  if ! kill -0 "$run_pid" 2>/dev/null; then wait "$run_pid"; status=$?; fi
  run_pid=""
  return $status
}
display_line() { sed -n 's/^Virtual display: DISPLAY=\(:[0-9]*\) XAUTHORITY=\(.*\)$/\1 \2/p' "$1"; }
reachable() { DISPLAY="$1" XAUTHORITY="$2" xdpyinfo >/dev/null 2>&1; }
says() { grep -qF -- "$2" "$1"; }
lacks() { ! grep -qiF -- "$2" "$1"; }

# Ctrl+C: the program closes as by its close button, then the display ends.
check "headless run: ready line" start_run "$work/ctrl-c.out"
read -r display auth <<<"$(display_line "$work/ctrl-c.out")"
check "headless run: the display line names a display and an authority file" \
  test -n "$display" -a -s "$auth"
check "headless run: the printed display and authority reach the display" reachable "$display" "$auth"
check "headless run: without the authority file the display refuses" \
  bash -c '! DISPLAY="$1" XAUTHORITY=/dev/null xdpyinfo >/dev/null 2>&1' _ "$display"
check "headless run: the ready line has a screenshot and a key command for that display" \
  grep -qE "^Ready: .*DISPLAY=$display XAUTHORITY=$auth xwd .*DISPLAY=$display XAUTHORITY=$auth xdotool key" \
  "$work/ctrl-c.out"
kill -INT -- "-$run_pid"
finish_run
check "Ctrl+C: the run ends with status 0" test $? -eq 0
check "Ctrl+C: the program was asked to close" says "$work/ctrl-c.out" "[App] Asked to close"
check "Ctrl+C: the program closed through its close path" says "$work/ctrl-c.out" "[App] Tagwright closed"
check "Ctrl+C: no X11 error" lacks "$work/ctrl-c.out" "X11 connection"
check "Ctrl+C: the display is gone" bash -c '! DISPLAY="$1" XAUTHORITY="$2" xdpyinfo >/dev/null 2>&1' \
  _ "$display" "$auth"

# --quit from another process on the same display.
check "--quit: run ready" start_run "$work/quit.out"
read -r display auth <<<"$(display_line "$work/quit.out")"
DISPLAY="$display" XAUTHORITY="$auth" "$app/tagwright" --quit >"$work/quit-command.out" 2>&1
check "--quit: status 0 once the running copy closed" test $? -eq 0
check "--quit: says it closed" says "$work/quit-command.out" "[App] --quit: the running Tagwright closed"
finish_run
check "--quit: the run ends with status 0" test $? -eq 0
check "--quit: the program closed through its close path" says "$work/quit.out" "[App] Tagwright closed"
DISPLAY="$display" "$app/tagwright" --quit >"$work/quit-again.out" 2>&1
check "--quit with nothing running: status 2" test $? -eq 2

# An installer's pair: --quit-for-upgrade closes the running copy and leaves a marker, and
# --start-after-upgrade starts the program only when there is one.
check "--quit-for-upgrade: run ready" start_run "$work/upgrade.out"
read -r display auth <<<"$(display_line "$work/upgrade.out")"
DISPLAY="$display" XAUTHORITY="$auth" "$app/tagwright" --quit-for-upgrade >/dev/null 2>&1
check "--quit-for-upgrade: status 0" test $? -eq 0
finish_run
check "--quit-for-upgrade: the copy closed and left the marker" test -f "$app/tagwright.restart"
check "--start-after-upgrade with the marker: the program starts" start_run "$work/restart.out" \
  --start-after-upgrade
check "--start-after-upgrade: the marker is used up" test ! -e "$app/tagwright.restart"
kill -INT -- "-$run_pid"
finish_run
DISPLAY="$display" XAUTHORITY="$auth" "$app/tagwright" --quit-for-upgrade >/dev/null 2>&1
check "--quit-for-upgrade with nothing running: status 0, no marker" \
  test $? -eq 0 -a ! -e "$app/tagwright.restart"
timeout 10 "$app/tagwright" --start-after-upgrade >"$work/no-restart.out" 2>&1
check "--start-after-upgrade without the marker: nothing starts" test $? -eq 0
check "--start-after-upgrade without the marker: no start-up line" \
  lacks "$work/no-restart.out" "starting"

# --move-data-from: an earlier install's data into the program's folder.
old="$work/old & 100% folder"
fresh_folders() {
  rm -rf "$old" && mkdir -p "$old"
  find "$app" -mindepth 1 ! -name tagwright -delete
  printf 'timestamp,name\r\nrow-old\r\n' >"$old/audit_log.csv"
  printf 'timestamp,name\r\nwaiting\r\n' >"$old/audit_log.pending.csv"
  printf 'journal' >"$old/audit_log.merging"
  printf '{"clinic_name": "Old"}' >"$old/settings.json"
  printf 'png' >"$old/last_label.png"
}
fresh_folders
"$app/tagwright" --move-data-from "$old" >"$work/move.out" 2>&1
check "move: status 0" test $? -eq 0
for f in audit_log.csv audit_log.pending.csv audit_log.merging settings.json last_label.png; do
  check "move: $f moved" test -f "$app/$f" -a ! -e "$old/$f"
done
check "move: the audit rows arrived whole" grep -q row-old "$app/audit_log.csv"

fresh_folders
printf 'timestamp,name\r\nrow-new\r\n' >"$app/audit_log.csv"
"$app/tagwright" --move-data-from "$old" >"$work/refused.out" 2>&1
check "different audit logs: refused" test $? -eq 1
check "different audit logs: says why" says "$work/refused.out" "both hold audit_log.csv with different rows"
check "different audit logs: nothing moved" \
  test -f "$old/audit_log.csv" -a -f "$old/audit_log.pending.csv" -a -f "$old/settings.json" \
       -a ! -e "$app/settings.json" -a ! -e "$app/audit_log.pending.csv"
check "different audit logs: this folder's log untouched" grep -q row-new "$app/audit_log.csv"

fresh_folders
cp "$old/audit_log.csv" "$app/audit_log.csv"
printf '{"clinic_name": "New"}' >"$app/settings.json"
"$app/tagwright" --move-data-from "$old" >"$work/same.out" 2>&1
check "same audit log: status 0" test $? -eq 0
check "same audit log: the duplicate goes" test ! -e "$old/audit_log.csv"
check "same audit log: the side file moved" test -f "$app/audit_log.pending.csv"
check "same audit log: the merge journal moved with it" test -f "$app/audit_log.merging"
check "settings here already: kept" grep -q New "$app/settings.json"
check "settings here already: the earlier ones stay where they were" test -f "$old/settings.json"

# --check-settings: what the program can read as its settings passes, anything else fails.
while IFS='|' read -r expected description content; do
  printf "$content" >"$work/preset.json"
  "$app/tagwright" --check-settings "$work/preset.json" >"$work/check.out" 2>&1
  check "check-settings: $description" test $? -eq "$expected"
done <<'CASES'
0|valid preset|{\n  "com_port": "COM4",\n  "clinic_name": "Harbour St"\n}
1|trailing comma|{"com_port": "COM4",}
1|not an object|["COM4"]
1|empty file|
CASES
# As Notepad saves them: UTF-16 with a byte-order mark, UTF-8 with one.
printf '{\n  "com_port": "COM4"\n}' | iconv -f UTF-8 -t UTF-16 >"$work/preset.json"
"$app/tagwright" --check-settings "$work/preset.json" >"$work/check.out" 2>&1
check "check-settings: UTF-16 preset" test $? -eq 0
printf '\xef\xbb\xbf{\n  "com_port": "COM4"\n}' >"$work/preset.json"
"$app/tagwright" --check-settings "$work/preset.json" >"$work/check.out" 2>&1
check "check-settings: UTF-8 preset with a byte-order mark" test $? -eq 0
"$app/tagwright" --check-settings "$work/missing.json" >"$work/check.out" 2>&1
check "check-settings: a missing file fails" test $? -eq 1
printf '{"com_port": "COM4",}' >"$work/preset.json"
"$app/tagwright" --check-settings "$work/preset.json" >"$work/check.out" 2>&1
check "check-settings: says why" says "$work/check.out" "is not valid:"
[ $failures -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
