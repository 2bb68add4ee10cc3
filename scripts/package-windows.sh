#!/usr/bin/env bash
# Builds the Windows program (scripts/build-windows.sh) and packs the deployed folder into
# build-win64/: Tagwright-<version>-win64.zip (portable) and Tagwright-<version>-win64.exe (an
# installer for the current user, into %LOCALAPPDATA%\Programs\Tagwright). Needs makensis
# (Debian's nsis). Then checks the installer under Wine, in a Wine prefix of its own: a silent
# install puts the program and its Start-menu shortcut in place for the user, and the
# uninstaller takes them away again but leaves the audit log. Skipped, with a message, where
# the shared toolchains folder is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/windows-toolchains.sh
if [ -z "$TW_TOOLCHAINS" ]; then
  echo "package-windows: no shared toolchains folder; the Windows packages are skipped."
  exit 0
fi
./scripts/build-windows.sh
cd build-win64
rm -rf _CPack_Packages
cpack -G "ZIP;NSIS"
rm -rf _CPack_Packages
ls -l Tagwright-*-win64.zip Tagwright-*-win64.exe

WINE=/usr/lib/wine/wine64
command -v wine64 >/dev/null && WINE=wine64
export WINEPREFIX="$PWD/wineprefix-install" WINEDEBUG=-all
rm -rf "$WINEPREFIX"
"$WINE" wineboot --init >/dev/null 2>&1
"$WINE" "$(ls Tagwright-*-win64.exe)" /S
user_dir="$(echo "$WINEPREFIX"/drive_c/users/*/AppData)"
installed="$user_dir/Local/Programs/Tagwright"
shortcut="$user_dir/Roaming/Microsoft/Windows/Start Menu/Programs/Tagwright/Tagwright.lnk"
failures=0
check() { # check <description> <command...>
  if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
check "installed for the user under %LOCALAPPDATA%\\Programs\\Tagwright" \
  test -f "$installed/tagwright.exe" -a -f "$installed/platforms/qwindows.dll"
check "Start-menu shortcut" test -f "$shortcut"
printf 'time,source\r\n' >"$installed/audit_log.csv"
"$WINE" "$installed/Uninstall.exe" /S
# The uninstaller runs on from a copy of itself: wait for it to finish.
for _ in $(seq 60); do [ -e "$installed/tagwright.exe" ] || break; sleep 0.5; done
for server in wineserver /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver; do
  if command -v "$server" >/dev/null; then "$server" -w; break; fi
done
check "uninstall removes the program" test ! -e "$installed/tagwright.exe" -a ! -e "$shortcut"
check "uninstall leaves the audit log" test -f "$installed/audit_log.csv"
rm -rf "$WINEPREFIX"
[ $failures -eq 0 ] || { echo "package-windows: $failures check(s) failed"; exit 1; }
