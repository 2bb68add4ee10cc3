#!/usr/bin/env bash
# Installs what is missing, builds Tagwright and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting Tagwright on a virtual display (Xvfb)." >&2
    exec xvfb-run -a -s "-screen 0 1280x800x24" build/src/tagwright
fi
exec build/src/tagwright
