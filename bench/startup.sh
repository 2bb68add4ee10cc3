#!/usr/bin/env bash
# Time from process start to the main window painted, and peak memory, over several starts
# on a virtual display. Not a test: it reports figures.
#
#   bench/startup.sh [RUNS] [OTHER_STARTUP_BENCH]
#
# With a second startup_bench (for example one built from an earlier commit), the two are
# started alternately, RUNS times each, so that both see the same machine load, and each gets
# its own line.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS="${1:-10}"
BIN="$PWD/build/bench/startup_bench"
OTHER="${2:-}"
[ -x "$BIN" ] || { echo "build first: scripts/build.sh" >&2; exit 1; }
[ -z "$OTHER" ] || [ -x "$OTHER" ] || { echo "not a program: $OTHER" >&2; exit 1; }
OUT="$(mktemp)"
trap 'rm -f "$OUT"' EXIT
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  for i in $(seq "$1"); do
    for bin in "$2" ${3:+"$3"}; do
      echo "$bin $("$bin" 2>/dev/null | grep startup_ms)"
    done
  done' startup "$RUNS" "$BIN" "$OTHER" >"$OUT"
# The median and the largest of one column of figures.
summary() { sort -n | awk '{v[NR]=$1} END {printf "%s %s", v[int((NR+1)/2)], v[NR]}'; }
for bin in "$BIN" ${OTHER:+"$OTHER"}; do
  figures="$(grep -F "$bin startup_ms=" "$OUT" | sed 's/.*startup_ms=//; s/ peak_rss_mb=/ /')"
  read -r ms_median ms_max <<<"$(cut -d' ' -f1 <<<"$figures" | summary)"
  read -r mb_median mb_max <<<"$(cut -d' ' -f2 <<<"$figures" | summary)"
  echo "$bin: starts=$(wc -l <<<"$figures") median_startup_ms=$ms_median" \
       "max_startup_ms=$ms_max median_peak_rss_mb=$mb_median max_peak_rss_mb=$mb_max"
done
