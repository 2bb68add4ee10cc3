#!/usr/bin/env bash
# Gives a Wine prefix metric-compatible stand-ins for the Windows fonts Tagwright uses, so that
# what the Windows program draws and prints under Wine looks as it does on Windows:
#   arial.ttf, arialbd.ttf        Liberation Sans (the label's fonts, opened by file name)
#   segoeui.ttf, segoeuib.ttf     Liberation Sans (the windows' font, Segoe UI)
#   consola.ttf, consolab.ttf     Liberation Mono (fixed-width texts, Consolas)
# copied into the prefix's Windows\Fonts folder, and the family names mapped through Wine's
# font replacements. Debian's fonts-liberation provides the files.
#   wine-fonts.sh <prefix>      makes the prefix first when it does not exist yet
set -euo pipefail
prefix="${1:?usage: wine-fonts.sh <wine prefix>}"
LIB=/usr/share/fonts/truetype/liberation
WINE=/usr/lib/wine/wine64
command -v wine64 >/dev/null && WINE=wine64
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# Wine's first start leaves services running that inherit its output: a file, not a pipe.
[ -f "$prefix/system.reg" ] || "$WINE" wineboot --init >"$prefix.wineboot.log" 2>&1
fonts="$prefix/drive_c/windows/Fonts"
mkdir -p "$fonts"
cp "$LIB/LiberationSans-Regular.ttf" "$fonts/arial.ttf"
cp "$LIB/LiberationSans-Bold.ttf" "$fonts/arialbd.ttf"
cp "$LIB/LiberationSans-Regular.ttf" "$fonts/segoeui.ttf"
cp "$LIB/LiberationSans-Bold.ttf" "$fonts/segoeuib.ttf"
cp "$LIB/LiberationMono-Regular.ttf" "$fonts/consola.ttf"
cp "$LIB/LiberationMono-Bold.ttf" "$fonts/consolab.ttf"
reg="$prefix/tw-fonts.reg"
cat >"$reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Arial"="Liberation Sans"
"Segoe UI"="Liberation Sans"
"Consolas"="Liberation Mono"
REG
"$WINE" regedit /S "$reg" >"$prefix.regedit.log" 2>&1
for server in wineserver /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver; do
  if command -v "$server" >/dev/null || [ -x "$server" ]; then timeout 60 "$server" -w || true; break; fi
done
