#!/usr/bin/env bash
# The run command installs and builds only what running needs: its configure step turns tests
# and benchmarks off, and a later full build in the same folder turns them on again.
set -uo pipefail
repo="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
check() { # check <description> <command...>
  if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
cache_says() { grep -qx "$1" "$work/build/CMakeCache.txt"; }
# The programs the build makes, by name.
targets=""
list_targets() { targets="$(ninja -C "$work/build" -t targets all | sed -n 's/^\([^: ]*\): phony$/\1/p')"; }
has_target() { grep -qx "$1" <<<"$targets"; }
lacks_target() { ! grep -qx "$1" <<<"$targets"; }

# run.sh builds with build.sh --lean and installs with install-deps.sh run.
check "run.sh builds lean" grep -qE '^\./scripts/build\.sh --lean( |$)' "$repo/scripts/run.sh"
check "run.sh installs only what running needs" \
  grep -qE '^\./scripts/install-deps\.sh run( |$)' "$repo/scripts/run.sh"

run_packages="$("$repo/scripts/install-deps.sh" --list run)"
all_packages="$("$repo/scripts/install-deps.sh" --list)"
for p in qt6-base-dev qt6-serialport-dev libtesseract-dev xvfb; do
  check "running needs $p" grep -qx "$p" <<<"$run_packages"
done
for p in wine64 g++-mingw-w64-x86-64-posix nsis wixl clang libgtest-dev libbenchmark-dev; do
  check "running does without $p" bash -c '! grep -qx "$1" <<<"$2"' _ "$p" "$run_packages"
  check "testing installs $p" grep -qx "$p" <<<"$all_packages"
done

TW_BUILD_DIR="$work/build" "$repo/scripts/build.sh" --lean --configure-only ||
  { echo "FAIL lean configure"; exit 1; }
list_targets
check "lean: tests off" cache_says "TW_BUILD_TESTS:BOOL=OFF"
check "lean: benchmarks off" cache_says "TW_BUILD_BENCHMARKS:BOOL=OFF"
for t in tagwright tagwright-printer-sim tagwright-set-port; do
  check "lean builds $t" has_target "$t"
done
check "lean builds no test program" lacks_target settings_tests
check "lean builds no benchmark" lacks_target label_bench

# The same folder configured for everything again (scripts/test.sh after scripts/run.sh).
TW_BUILD_DIR="$work/build" "$repo/scripts/build.sh" --configure-only ||
  { echo "FAIL full configure"; exit 1; }
list_targets
check "full: tests on again" cache_says "TW_BUILD_TESTS:BOOL=ON"
check "full: benchmarks on again" cache_says "TW_BUILD_BENCHMARKS:BOOL=ON"
check "full builds the test programs" has_target settings_tests
[ $failures -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
