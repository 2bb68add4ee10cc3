# Sourced by the Windows scripts, from the repository's folder. Sets TW_TOOLCHAINS to the
# toolchains folder that holds Qt (and Tesseract) for MinGW-w64: $TAGWRIGHT_TOOLCHAINS when it
# is set, otherwise ../shared/toolchains beside the repository (or beside its parent, for a
# worktree one level down), as on the build machines; the empty text when there is none.
# TW_TOOLCHAINS_LOOKED lists the folders looked in.
TW_TOOLCHAINS=""
TW_TOOLCHAINS_LOOKED=""
TW_QT_ARCHIVE=qt6.4.2-mingw-w64-x86_64.tar.xz
if [ -n "${TAGWRIGHT_TOOLCHAINS:-}" ]; then
  tw_candidates=("$TAGWRIGHT_TOOLCHAINS")
else
  tw_candidates=("$PWD/../shared/toolchains" "$PWD/../../shared/toolchains")
fi
for tw_dir in "${tw_candidates[@]}"; do
  TW_TOOLCHAINS_LOOKED="${TW_TOOLCHAINS_LOOKED:+$TW_TOOLCHAINS_LOOKED and }$tw_dir"
  if [ -f "$tw_dir/$TW_QT_ARCHIVE" ]; then
    TW_TOOLCHAINS="$(cd "$tw_dir" && pwd)"
    break
  fi
done
unset tw_dir tw_candidates

# tw_require_toolchains <script name>: returns when the toolchains are there. Otherwise ends the
# calling script: with status 0 and a line saying so when TAGWRIGHT_SKIP_WINDOWS=1 asks for a
# run without the Windows tests, with status 1 and where it looked otherwise.
tw_require_toolchains() {
  [ -z "$TW_TOOLCHAINS" ] || return 0
  if [ "${TAGWRIGHT_SKIP_WINDOWS:-}" = 1 ]; then
    echo "$1: Windows tests skipped (TAGWRIGHT_SKIP_WINDOWS=1)"
    exit 0
  fi
  echo "$1: no Windows toolchains: $TW_QT_ARCHIVE is not in $TW_TOOLCHAINS_LOOKED." \
       "Set TAGWRIGHT_TOOLCHAINS to the folder that holds it (see the README, \"Building the" \
       "Windows program on Linux\"), or TAGWRIGHT_SKIP_WINDOWS=1 to run without the Windows tests." >&2
  exit 1
}
