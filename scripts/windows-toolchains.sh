# Sourced by the Windows scripts: sets TW_TOOLCHAINS to the shared toolchains folder that holds
# Qt for MinGW-w64 (../shared/toolchains beside the repository, as on the build machines), or
# to the empty text when there is none.
TW_TOOLCHAINS=""
for tw_dir in "$PWD/../shared/toolchains" "$PWD/../../shared/toolchains"; do
  if [ -f "$tw_dir/qt6.4.2-mingw-w64-x86_64.tar.xz" ]; then
    TW_TOOLCHAINS="$(cd "$tw_dir" && pwd)"
    break
  fi
done
unset tw_dir
