#!/usr/bin/env bash
# Installs the Debian packages Tagwright needs. Safe to run again: only what is missing is
# installed.
#   install-deps.sh          everything: build, run, test, benchmarks, fuzzing, the Windows
#                            cross build, Wine and the Windows packages (scripts/test.sh)
#   install-deps.sh run      only what building and running the program and the printer
#                            simulator needs (scripts/run.sh)
#   install-deps.sh --list [run]   prints the packages instead of installing them
set -euo pipefail

RUN_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-serialport-dev qt6-connectivity-dev libgl-dev
  nlohmann-json3-dev libtesseract-dev tesseract-ocr-eng
  fonts-liberation xvfb xauth
  libxcb1-dev libxcb-keysyms1-dev libxcb-xtest0-dev
)
TEST_PACKAGES=(
  clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  g++-mingw-w64-x86-64-posix wine64 libwine-dev nsis msitools wixl file python3
)

list_only=0
if [ "${1:-}" = "--list" ]; then
  list_only=1
  shift
fi
case "${1:-all}" in
  run) PACKAGES=("${RUN_PACKAGES[@]}") ;;
  all) PACKAGES=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *) echo "usage: $0 [--list] [run|all]" >&2; exit 2 ;;
esac
if [ $list_only -eq 1 ]; then
  printf '%s\n' "${PACKAGES[@]}"
  exit 0
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
