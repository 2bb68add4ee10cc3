#!/usr/bin/env bash
# Builds the Windows program (scripts/build-windows.sh) and packs the deployed folder into
# build-win64/:
#   Tagwright-<version>-win64.zip  the portable program, one folder "Tagwright"
#   Tagwright-<version>-win64.exe  the installer (NSIS, makensis from Debian's nsis)
#   Tagwright-<version>-win64.msi  the MSI (wixl from Debian's wixl)
# Both installers install for the current user into %LOCALAPPDATA%\Programs\Tagwright. Then
# checks them under Wine, each in a Wine prefix of its own on a virtual display: the generated
# installer script has no other account path, the Start-menu shortcut's target is the
# installed program and starts it, start at log-in is added and removed, preset settings are
# copied once and never over the user's, an upgrade and an uninstall keep the settings, the
# audit log and the last label. Without the toolchains it fails, unless TAGWRIGHT_SKIP_WINDOWS=1
# (scripts/windows-toolchains.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/windows-toolchains.sh
tw_require_toolchains package-windows
./scripts/build-windows.sh
cd build-win64
BUILD="$PWD"
VERSION="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' CMakeCache.txt)"
NAME="Tagwright-$VERSION-win64"
failures=0
check() { # check <description> <command...>
  if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}

# The installer, and its generated script checked: per user whatever the account type (Wine's
# user is always an administrator, so only the script shows the other path is gone).
rm -rf _CPack_Packages "$NAME.exe"
cpack -G NSIS >/dev/null
NSI="$(echo _CPack_Packages/*/NSIS/project.nsi)"
nsi_has() { grep -qF -- "$1" "$NSI"; }
nsi_lacks() { ! grep -qiE -- "$1" "$NSI"; }
check "installer script: the user's own rights" nsi_has "RequestExecutionLevel user"
check "installer script: %LOCALAPPDATA%\\Programs\\Tagwright" \
  nsi_has 'InstallDir "$LOCALAPPDATA\Programs\Tagwright"'
check "installer script: no administrator or all-users path" \
  nsi_lacks 'RequestExecutionLevel (admin|highest)|SetShellVarContext all|UserInfo::|GetAccountType|\$DOCUMENTS|HKLM|SHCTX|\$PROGRAMFILES'
check "installer script: 64-bit" nsi_has "Target amd64-unicode"
rm -rf _CPack_Packages

# The portable zip: one folder named Tagwright, so that a new version unpacked over the old
# one keeps its settings and audit log.
rm -f "$NAME.zip"
cmake -E tar cf "$NAME.zip" --format=zip Tagwright
check "zip unpacks into Tagwright\\" bash -c \
  "[ -z \"\$(cmake -E tar tf '$NAME.zip' | grep -v '^Tagwright/')\" ]"

# The MSI.
MSI_DIR="$BUILD/msi"
(cd "$MSI_DIR" && rm -rf Tagwright && cp -r "$BUILD/Tagwright" Tagwright &&
  find Tagwright -type f | sort |
    wixl-heat --prefix Tagwright/ --var var.SourceDir --directory-ref INSTALLDIR \
      --component-group TagwrightFiles --win64 >files.wxs &&
  wixl -a x64 -D SourceDir=Tagwright -D Win64=yes -o "$BUILD/$NAME.msi" Tagwright.wxs files.wxs)
# A later version of the same MSI, for the upgrade check.
sed "s/Version=\"$VERSION.0\"/Version=\"$VERSION.9\"/" "$MSI_DIR/Tagwright.wxs" >"$MSI_DIR/upgrade.wxs"
(cd "$MSI_DIR" && wixl -a x64 -D SourceDir=Tagwright -D Win64=yes -o upgrade.msi upgrade.wxs files.wxs)
ls -l "$NAME.zip" "$NAME.exe" "$NAME.msi"

# --- Under Wine ---
WINE=/usr/lib/wine/wine64
command -v wine64 >/dev/null && WINE=wine64
WINESERVER=/usr/lib/wine/wineserver64
command -v wineserver >/dev/null && WINESERVER=wineserver
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
MAIN="Tagwright v$VERSION - Pathology Label Printer"
# The driver that waits for the program's window and closes it (tests/windows), with the
# DLLs it loads.
DRIVER_DIR="$BUILD/wine-driver"
rm -rf "$DRIVER_DIR"
if [ -f tw-wine-driver.exe ]; then
  mkdir -p "$DRIVER_DIR"
  cp tw-wine-driver.exe Tagwright/*.dll "$DRIVER_DIR/"
fi
RUN_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

# Runs "$@" in the prefix, output to a file (Wine's first start leaves services running that
# would hold a pipe open), and waits for the prefix to settle. Installers run silently and need
# no display.
in_wine() {
  local status=0
  timeout 300 "$@" >>"$BUILD/wine-package.out" 2>&1 || status=$?
  timeout 60 "$WINESERVER" -w || true
  return $status
}
wine_path() { "$WINE" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
# The start-at-log-in value, or nothing.
login_start() {
  "$WINE" reg query "$RUN_KEY" /v Tagwright 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *Tagwright *REG_SZ *//p'
}
# The target path of a shell link (.lnk): its LinkInfo's local base path.
lnk_target() {
  python3 - "$1" <<'PY'
import struct, sys
d = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", d, 0x14)[0]
at = 0x4C
if flags & 1:  # HasLinkTargetIDList
    at += 2 + struct.unpack_from("<H", d, at)[0]
if not flags & 2:  # HasLinkInfo
    sys.exit("no LinkInfo")
base = at + struct.unpack_from("<I", d, at + 16)[0]
print(d[base:d.index(b"\0", base)].decode("mbcs" if sys.platform == "win32" else "latin-1"))
PY
}
# Starts the program through the shortcut on a virtual display, waits for its main window and
# closes it. The prefix's Wine processes are ended first, so that the program's session gets
# this display.
start_through() {
  [ -d "$DRIVER_DIR" ] || { echo "(no driver: not started)"; return 0; }
  "$WINESERVER" -k 2>/dev/null || true
  in_wine xvfb-run -a bash -c '
    "$1" start /unix "$2"
    "$1" "$3" wait "$4" 60 && "$1" "$3" close-program "$4"' _ \
    "$WINE" "$1" "$DRIVER_DIR/tw-wine-driver.exe" "$MAIN"
}
new_prefix() {
  export WINEPREFIX="$1"
  rm -rf "$WINEPREFIX" "$BUILD/wine-package.out"
  in_wine "$WINE" wineboot --init
  USER_DIR="$(echo "$WINEPREFIX"/drive_c/users/*/AppData)"
  INSTALLED="$USER_DIR/Local/Programs/Tagwright"
  SHORTCUT="$USER_DIR/Roaming/Microsoft/Windows/Start Menu/Programs/Tagwright/Tagwright.lnk"
}
same_file() { cmp -s "$1" "$2"; }
# The checks after a first install, the same for both installers; $1 leads each check's name.
check_first_install() {
  check "${1}installed for the user under %LOCALAPPDATA%\\Programs\\Tagwright" \
    test -f "$INSTALLED/tagwright.exe" -a -f "$INSTALLED/platforms/qwindows.dll" \
         -a -f "$INSTALLED/styles/qwindowsvistastyle.dll"
  local target
  target="$(lnk_target "$SHORTCUT" 2>/dev/null || true)"
  echo "shortcut target: $target"
  check "${1}Start-menu shortcut targets the installed program" \
    test "${target,,}" = "$(wine_path "$INSTALLED/tagwright.exe" | tr 'A-Z' 'a-z')"
  check "${1}the shortcut starts the program" start_through "$SHORTCUT"
  check "${1}start at log-in added" \
    test "$(login_start)" = "\"$(wine_path "$INSTALLED/tagwright.exe")\""
  check "${1}preset settings copied on the first install" \
    same_file "$INSTALLED/settings.json" "$PRESET"
}
# The checks after an uninstall, the same for both installers.
check_uninstalled() {
  check "${1}uninstall removes the program and its shortcut" \
    test ! -e "$INSTALLED/tagwright.exe" -a ! -e "$SHORTCUT"
  check "${1}uninstall removes start at log-in" test -z "$(login_start)"
  check "${1}uninstall keeps settings, audit log and last label" data_kept
}
PRESET="$BUILD/preset-settings.json"
printf '{\n  "com_port": "COM4",\n  "tape_width": 50,\n  "tape_height": 30,\n  "clinic_name": "Harbour St Clinic",\n  "hotkey": "F9"\n}' >"$PRESET"
USER_SETTINGS="$BUILD/user-settings.json"
printf '{\n  "com_port": "COM7",\n  "clinic_name": "Edited by the user"\n}' >"$USER_SETTINGS"
write_data() { # the files a running Tagwright keeps beside itself
  cp "$USER_SETTINGS" "$INSTALLED/settings.json"
  printf 'time,source\r\n2026-01-01T09:00:00,manual\r\n' >"$INSTALLED/audit_log.csv"
  printf 'png' >"$INSTALLED/last_label.png"
}
data_kept() {
  same_file "$INSTALLED/settings.json" "$USER_SETTINGS" &&
    grep -q manual "$INSTALLED/audit_log.csv" && [ -f "$INSTALLED/last_label.png" ]
}

echo "--- the installer under Wine"
new_prefix "$BUILD/wineprefix-install"
# IT's preset settings beside the installer.
DIST="$BUILD/dist"
rm -rf "$DIST" && mkdir -p "$DIST"
cp "$NAME.exe" "$DIST/" && cp "$PRESET" "$DIST/settings.json"
in_wine "$WINE" "$DIST/$NAME.exe" /S
check_first_install ""
write_data
# The user turns start at log-in off in Tagwright's settings; an upgrade keeps that.
"$WINE" reg delete "$RUN_KEY" /v Tagwright /f >/dev/null 2>&1
in_wine "$WINE" "$DIST/$NAME.exe" /S
check "upgrade: program in place" test -f "$INSTALLED/tagwright.exe"
check "upgrade keeps settings, audit log and last label (preset not copied over)" data_kept
check "upgrade keeps start at log-in off" test -z "$(login_start)"
# The user turns it on again in the settings (the value the settings window writes).
"$WINE" reg add "$RUN_KEY" /v Tagwright /t REG_SZ /d "\"$(wine_path "$INSTALLED/tagwright.exe")\"" \
  /f >/dev/null 2>&1
in_wine "$WINE" "$INSTALLED/Uninstall.exe" /S
# The uninstaller runs on from a copy of itself: wait for it to finish.
for _ in $(seq 60); do [ -e "$INSTALLED/tagwright.exe" ] || break; sleep 0.5; done
timeout 60 "$WINESERVER" -w || true
check_uninstalled ""
"$WINESERVER" -k 2>/dev/null || true
rm -rf "$WINEPREFIX"

echo "--- the MSI under Wine"
new_prefix "$BUILD/wineprefix-msi"
msi() { in_wine "$WINE" msiexec "$@"; }
msi /i "$(wine_path "$BUILD/$NAME.msi")" /qn SETTINGS="$(wine_path "$PRESET")"
check_first_install "MSI: "
write_data
msi /i "$(wine_path "$MSI_DIR/upgrade.msi")" /qn SETTINGS="$(wine_path "$PRESET")"
check "MSI upgrade: program in place" test -f "$INSTALLED/tagwright.exe"
# Windows Installer's per-user record of the products installed: one Tagwright, not two.
msi_products() {
  "$WINE" reg query 'HKCU\Software\Microsoft\Installer\Products' /s 2>/dev/null | tr -d '\r' |
    grep -cE '^ *ProductName +REG_SZ +Tagwright$' || true
}
check "MSI upgrade: one version registered" test "$(msi_products)" = 1
check "MSI upgrade keeps settings, audit log and last label" data_kept
check "MSI upgrade keeps start at log-in" test -n "$(login_start)"
msi /x "$(wine_path "$MSI_DIR/upgrade.msi")" /qn
check_uninstalled "MSI: "
check "MSI: uninstall leaves no version registered" test "$(msi_products)" = 0
"$WINESERVER" -k 2>/dev/null || true
rm -rf "$WINEPREFIX"

ls -l "$NAME.zip" "$NAME.exe" "$NAME.msi"
[ $failures -eq 0 ] || { echo "package-windows: $failures check(s) failed"; exit 1; }
