#!/usr/bin/env bash
# Installs the Debian packages Tagwright needs to build, run and test.
# Safe to run again: only what is missing is installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev clang-format
  qt6-base-dev qt6-serialport-dev qt6-connectivity-dev libgl-dev
  nlohmann-json3-dev libtesseract-dev tesseract-ocr-eng
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-liberation xvfb xauth
  libxcb1-dev libxcb-keysyms1-dev libxcb-xtest0-dev
  g++-mingw-w64-x86-64-posix wine64 libwine-dev nsis file
)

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
