#!/usr/bin/env bash
# Builds the Windows program (scripts/build-windows.sh) and packs the deployed folder into
# build-win64/:
#   Tagwright-<version>-win64.zip  the portable program, one folder "Tagwright"
#   Tagwright-<version>-win64.exe  the installer (NSIS, makensis from Debian's nsis)
#   Tagwright-<version>-win64.msi  the MSI (wixl from Debian's wixl)
# Both installers install for the current user into %LOCALAPPDATA%\Programs\Tagwright. Then
# checks them under Wine, each in a Wine prefix of its own on a virtual display: the generated
# installer script has no other account path, the Start-menu shortcut's target is the
# installed program and starts it, start at log-in is added, kept by upgrades and removed,
# preset settings (Tagwright-settings.json, SETTINGS=) are checked and copied once and never
# over the user's, an invalid preset fails the install, upgrades close a running Tagwright and
# start it again, the NSIS installer takes over an earlier install in Documents with its data,
# the Run value survives a folder with & and % in its name, and an upgrade and an uninstall
# keep the settings, the audit log and the last label. Without the toolchains it fails, unless TAGWRIGHT_SKIP_WINDOWS=1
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
  nsi_lacks 'RequestExecutionLevel (admin|highest)|SetShellVarContext all|UserInfo::|GetAccountType|HKLM|SHCTX|\$PROGRAMFILES'
# Documents only as the earlier installer's folder, never as this one's.
check "installer script: never installs into Documents" nsi_lacks 'StrCpy \$INSTDIR "\$DOCUMENTS'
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
MSI_VERSION="$(sed -n 's/^TW_PATCH_NUMBER:STRING=//p' CMakeCache.txt)"
sed "s/Version=\"$VERSION.$MSI_VERSION\"/Version=\"$VERSION.$((MSI_VERSION + 1))\"/" "$MSI_DIR/Tagwright.wxs" >"$MSI_DIR/upgrade.wxs"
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
# Starts the installed program on a virtual display, runs "$@" (an upgrade) while it runs, and
# checks it closed through its own close path and came back. Its output: wine-running.out.
upgrade_while_running() {
  [ -d "$DRIVER_DIR" ] || { echo "(no driver: not run)"; return 0; }
  "$WINESERVER" -k 2>/dev/null || true
  rm -f "$BUILD/wine-running.out"
  local status=0
  in_wine xvfb-run -a bash -c '
    wine=$1 driver=$2 main=$3 exe=$4 out=$5
    shift 5
    "$wine" "$exe" >"$out" 2>&1 &
    "$wine" "$driver" wait "$main" 60 || exit 11
    "$@" || exit 12
    "$wine" "$driver" wait "$main" 60 || exit 13
    "$wine" "$driver" close-program "$main" || exit 14' _ \
    "$WINE" "$DRIVER_DIR/tw-wine-driver.exe" "$MAIN" "$INSTALLED/tagwright.exe" \
    "$BUILD/wine-running.out" "$@" || status=$?
  echo "upgrade while running: status $status"
  [ $status -eq 0 ] && grep -q "Tagwright closed" "$BUILD/wine-running.out"
}
new_prefix() {
  export WINEPREFIX="$1"
  rm -rf "$WINEPREFIX" "$BUILD/wine-package.out"
  in_wine "$WINE" wineboot --init
  USER_DIR="$(echo "$WINEPREFIX"/drive_c/users/*/AppData)"
  # Wine links Documents to the Unix home: a folder of the prefix's own instead.
  DOCUMENTS="$(dirname "$USER_DIR")/Documents"
  [ ! -L "$DOCUMENTS" ] || { rm "$DOCUMENTS" && mkdir "$DOCUMENTS"; }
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
cp "$NAME.exe" "$DIST/" && cp "$PRESET" "$DIST/Tagwright-settings.json"
# A settings.json that happens to lie beside the installer (a Downloads folder) is no preset.
printf '{"clinic_name": "Not a preset"}' >"$DIST/settings.json"
in_wine "$WINE" "$DIST/$NAME.exe" /S
check_first_install ""
write_data
# The user turns start at log-in off in Tagwright's settings; an upgrade keeps that.
"$WINE" reg delete "$RUN_KEY" /v Tagwright /f >/dev/null 2>&1
in_wine "$WINE" "$DIST/$NAME.exe" /S
check "upgrade: program in place" test -f "$INSTALLED/tagwright.exe"
check "upgrade keeps settings, audit log and last label (preset not copied over)" data_kept
check "upgrade keeps start at log-in off" test -z "$(login_start)"
# An upgrade while Tagwright runs: closed, its files replaced, started again.
printf 'stale' >"$INSTALLED/tessdata/eng.traineddata"
check "upgrade while running: closed cleanly and started again" \
  upgrade_while_running "$WINE" "$DIST/$NAME.exe" /S
check "upgrade while running: files replaced" \
  same_file "$INSTALLED/tessdata/eng.traineddata" "$BUILD/Tagwright/tessdata/eng.traineddata"
check "upgrade while running: data kept" data_kept
# The user turns it on again in the settings (the value the settings window writes).
"$WINE" reg add "$RUN_KEY" /v Tagwright /t REG_SZ /d "\"$(wine_path "$INSTALLED/tagwright.exe")\"" \
  /f >/dev/null 2>&1
in_wine "$WINE" "$INSTALLED/Uninstall.exe" /S
# The uninstaller runs on from a copy of itself: wait for it to finish.
for _ in $(seq 60); do [ -e "$INSTALLED/tagwright.exe" ] || break; sleep 0.5; done
timeout 60 "$WINESERVER" -w || true
check_uninstalled ""

# A preset Tagwright cannot read fails the install, with exit code 2 and the log line.
BAD_DIST="$BUILD/dist-bad-preset"
rm -rf "$BAD_DIST" && mkdir -p "$BAD_DIST"
cp "$NAME.exe" "$BAD_DIST/"
printf '{\n  "com_port": "COM4",\n}' >"$BAD_DIST/Tagwright-settings.json"
status=0
in_wine "$WINE" "$BAD_DIST/$NAME.exe" /S || status=$?
check "invalid preset: the install fails with exit code 2" test $status -eq 2
check "invalid preset: nothing installed" test ! -e "$INSTALLED/tagwright.exe"
check "invalid preset: the log line says why" \
  grep -qF "is not a settings file Tagwright can read" \
  "$(dirname "$USER_DIR")/Temp/Tagwright-install.log"

# An install by the earlier installer: in Documents\Tagwright, its entry with only an
# unquoted UninstallString. The upgrade moves the data, removes the earlier install and
# leaves one entry.
PLAIN_DIST="$BUILD/dist-plain"
rm -rf "$PLAIN_DIST" && mkdir -p "$PLAIN_DIST" && cp "$NAME.exe" "$PLAIN_DIST/"
# (This installer moves an install aimed at Documents\Tagwright, so the fixture is installed
# elsewhere and moved there, with its records rewritten.)
EARLIER="$DOCUMENTS/Tagwright"
rm -rf "$INSTALLED"
STAGE="$WINEPREFIX/drive_c/stage/Tagwright"
in_wine "$WINE" "$PLAIN_DIST/$NAME.exe" /S "/D=$(wine_path "$STAGE")"
mv "$STAGE" "$EARLIER"
UNINSTALL_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tagwright'
"$WINE" reg delete "$UNINSTALL_KEY" /v InstallLocation /f >/dev/null 2>&1
"$WINE" reg add "$UNINSTALL_KEY" /v UninstallString /t REG_SZ \
  /d "$(wine_path "$EARLIER/Uninstall.exe")" /f >/dev/null 2>&1
"$WINE" reg add 'HKCU\Software\Tagwright\Tagwright' /ve /t REG_SZ /d "$(wine_path "$EARLIER")" \
  /f >/dev/null 2>&1
cp "$USER_SETTINGS" "$EARLIER/settings.json"
printf 'time,source\r\n2026-01-01T08:00:00,in-documents\r\n' >"$EARLIER/audit_log.csv"
printf 'time,source\r\n2026-01-01T09:05:00,waiting\r\n' >"$EARLIER/audit_log.pending.csv"
printf 'png' >"$EARLIER/last_label.png"
check "earlier install in Documents: in place before the upgrade" test -f "$EARLIER/tagwright.exe"
in_wine "$WINE" "$PLAIN_DIST/$NAME.exe" /S
check "earlier install in Documents: the upgrade is in %LOCALAPPDATA%\\Programs" \
  test -f "$INSTALLED/tagwright.exe"
check "earlier install in Documents: data moved" bash -c \
  "cmp -s '$INSTALLED/settings.json' '$USER_SETTINGS' && grep -q in-documents '$INSTALLED/audit_log.csv' &&
   [ -f '$INSTALLED/last_label.png' ]"
check "earlier install in Documents: side file moved" grep -q waiting "$INSTALLED/audit_log.pending.csv"
check "earlier install in Documents: program and data gone from Documents" \
  test ! -e "$EARLIER/tagwright.exe" -a ! -e "$EARLIER/audit_log.csv" -a ! -e "$EARLIER/Uninstall.exe"
entries() {
  "$WINE" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
    tr -d '\r' | grep -cE '^ *DisplayName +REG_SZ +Tagwright' || true
}
check "earlier install in Documents: one uninstall entry left" test "$(entries)" = 1
check "earlier install in Documents: the entry is the new install's" bash -c \
  "\"$WINE\" reg query '$UNINSTALL_KEY' /v InstallLocation 2>/dev/null | tr -d '\r' |
     grep -qiF '$(wine_path "$INSTALLED")'"
target="$(lnk_target "$SHORTCUT" 2>/dev/null || true)"
check "earlier install in Documents: the shortcut targets the new install" \
  test "${target,,}" = "$(wine_path "$INSTALLED/tagwright.exe" | tr 'A-Z' 'a-z')"
in_wine "$WINE" "$INSTALLED/Uninstall.exe" /S
for _ in $(seq 60); do [ -e "$INSTALLED/tagwright.exe" ] || break; sleep 0.5; done

# A folder with & and % in its name: the Run value holds the whole path. (/D= cannot be quoted
# and Wine quotes an argument with blanks: the folder is given as an earlier install's.)
ODD="$WINEPREFIX/drive_c/Labs & 100%/Tagwright"
"$WINE" reg add 'HKCU\Software\Tagwright\Tagwright' /ve /t REG_SZ /d "$(wine_path "$ODD")" \
  /f >/dev/null 2>&1
in_wine "$WINE" "$PLAIN_DIST/$NAME.exe" /S
check "& and % in the folder: the Run value holds the whole path" \
  test "$(login_start)" = "\"$(wine_path "$ODD/tagwright.exe")\""
"$WINESERVER" -k 2>/dev/null || true
rm -rf "$WINEPREFIX"

echo "--- the MSI under Wine"
new_prefix "$BUILD/wineprefix-msi"
msi() { in_wine "$WINE" msiexec "$@"; }
msi /i "$(wine_path "$BUILD/$NAME.msi")" /qn /norestart SETTINGS="$(wine_path "$PRESET")"
check_first_install "MSI: "
write_data
# The user turns start at log-in off; the upgrade, to a build with the next patch number, runs
# while Tagwright does.
"$WINE" reg delete "$RUN_KEY" /v Tagwright /f >/dev/null 2>&1
printf 'stale' >"$INSTALLED/tessdata/eng.traineddata"
check "MSI upgrade while running: closed cleanly and started again" \
  upgrade_while_running "$WINE" msiexec /i "$(wine_path "$MSI_DIR/upgrade.msi")" /qn /norestart \
    SETTINGS="$(wine_path "$PRESET")"
check "MSI upgrade while running: files replaced" \
  same_file "$INSTALLED/tessdata/eng.traineddata" "$BUILD/Tagwright/tessdata/eng.traineddata"
check "MSI upgrade: program in place" test -f "$INSTALLED/tagwright.exe"
# Windows Installer's per-user record of the products installed: one Tagwright, not two.
msi_products() {
  "$WINE" reg query 'HKCU\Software\Microsoft\Installer\Products' /s 2>/dev/null | tr -d '\r' |
    grep -cE '^ *ProductName +REG_SZ +Tagwright$' || true
}
check "MSI upgrade: one version registered" test "$(msi_products)" = 1
check "MSI upgrade keeps settings, audit log and last label" data_kept
check "MSI upgrade keeps start at log-in off" test -z "$(login_start)"
msi /x "$(wine_path "$MSI_DIR/upgrade.msi")" /qn /norestart
check_uninstalled "MSI: "
check "MSI: uninstall leaves no version registered" test "$(msi_products)" = 0

# A preset the program cannot read fails the install, which leaves nothing behind.
BAD_PRESET="$BUILD/bad-preset.json"
printf '{\n  "com_port": "COM4",\n}' >"$BAD_PRESET"
status=0
msi /i "$(wine_path "$BUILD/$NAME.msi")" /qn /norestart SETTINGS="$(wine_path "$BAD_PRESET")" \
  /l*v "$(wine_path "$BUILD/msi-bad-preset.log")" || status=$?
check "MSI: invalid preset fails the install" test $status -ne 0
check "MSI: invalid preset leaves nothing installed" test ! -e "$INSTALLED/tagwright.exe"

# A folder with & and % in its name: the Run value holds the whole path.
ODD="$WINEPREFIX/drive_c/Labs & 100%/Tagwright"
msi /i "$(wine_path "$BUILD/$NAME.msi")" /qn /norestart INSTALLDIR="$(wine_path "$ODD")\\"
check "MSI: & and % in the folder: the Run value holds the whole path" \
  test "$(login_start)" = "\"$(wine_path "$ODD/tagwright.exe")\""
"$WINESERVER" -k 2>/dev/null || true
rm -rf "$WINEPREFIX"

ls -l "$NAME.zip" "$NAME.exe" "$NAME.msi"
[ $failures -eq 0 ] || { echo "package-windows: $failures check(s) failed"; exit 1; }
