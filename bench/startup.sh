#!/usr/bin/env bash
# Time from process start to the main window painted, and peak memory, over several starts
# on a virtual display. Not a test: it reports figures.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS="${1:-10}"
BIN=build/bench/startup_bench
[ -x "$BIN" ] || { echo "build first: scripts/build.sh" >&2; exit 1; }
xvfb-run -a -s "-screen 0 1280x800x24" bash -c "
  for i in \$(seq $RUNS); do $BIN 2>/dev/null | grep startup_ms; done" |
  sed 's/startup_ms=//; s/ peak_rss_mb=/ /' | sort -n |
  awk '{ms[NR]=$1; mb[NR]=$2} END {
      printf "starts=%d median_startup_ms=%s max_startup_ms=%s peak_rss_mb_of_median=%s\n",
             NR, ms[int((NR+1)/2)], ms[NR], mb[int((NR+1)/2)] }'
