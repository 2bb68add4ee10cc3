#!/usr/bin/env bash
# The test command and the Windows scripts never pass without the Windows toolchains unless the
# run opts out: they fail saying where they looked, and an opted-out run says so last.
set -uo pipefail
repo="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
check() { # check <description> <command...>
  if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
missing="$work/no toolchains here"
present="$work/toolchains"
mkdir -p "$present"
: >"$present/qt6.4.2-mingw-w64-x86_64.tar.xz"
# run <output file> <environment...> -- <command...>: the status, output and error in files.
run() {
  local out="$1"; shift
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  env -u TAGWRIGHT_SKIP_WINDOWS -u TAGWRIGHT_TOOLCHAINS "${envs[@]}" TAGWRIGHT_TEST_DRY_RUN=1 \
    "$@" >"$out.stdout" 2>"$out.stderr"
  echo $? >"$out.status"
}
status_is() { [ "$(cat "$1.status")" = "$2" ]; }
says() { grep -qF -- "$2" "$1.stdout" "$1.stderr"; }
last_line_is() { [ "$(tail -n 1 "$1.stdout")" = "$2" ]; }

# The test command without toolchains: refused before any step, naming the folder and the ways out.
run "$work/refused" TAGWRIGHT_TOOLCHAINS="$missing" -- "$repo/scripts/test.sh"
check "test.sh without toolchains fails" bash -c '! [ "$(cat "$1")" = 0 ]' _ "$work/refused.status"
check "the refusal says where it looked" says "$work/refused" "$missing"
check "the refusal names TAGWRIGHT_TOOLCHAINS" says "$work/refused" "Set TAGWRIGHT_TOOLCHAINS"
check "the refusal names the opt-out" says "$work/refused" "TAGWRIGHT_SKIP_WINDOWS=1"
check "nothing ran before the refusal" bash -c '! grep -q "would run" "$1"' _ "$work/refused.stdout"

# Opted out: every other step, no Windows step, and the last line says the Windows tests were skipped.
run "$work/skipped" TAGWRIGHT_TOOLCHAINS="$missing" TAGWRIGHT_SKIP_WINDOWS=1 -- "$repo/scripts/test.sh"
check "opted out: succeeds" status_is "$work/skipped" 0
check "opted out: the native tests run" says "$work/skipped" "would run: ctest --test-dir build"
check "opted out: the sanitizers run" says "$work/skipped" "would run: ./scripts/test-sanitizers.sh"
check "opted out: no Windows step" bash -c '! grep -q "win32\|windows" "$1"' _ "$work/skipped.stdout"
check "opted out: the last line says so" bash -c \
  '[[ "$(tail -n 1 "$1")" == "Windows tests skipped:"* ]]' _ "$work/skipped.stdout"

# With the toolchains, given by the variable, the Windows steps run and nothing is said skipped.
run "$work/present" TAGWRIGHT_TOOLCHAINS="$present" TAGWRIGHT_SKIP_WINDOWS=1 -- "$repo/scripts/test.sh"
check "with toolchains: succeeds" status_is "$work/present" 0
for s in test-win32 test-windows package-windows; do
  check "with toolchains: $s runs" says "$work/present" "would run: ./scripts/$s.sh"
done
check "with toolchains: nothing skipped" bash -c '! grep -q skipped "$1"' _ "$work/present.stdout"

# Each Windows script on its own: refused, or skipped with a line when opted out.
for s in build-windows test-windows package-windows test-win32; do
  run "$work/$s" TAGWRIGHT_TOOLCHAINS="$missing" -- "$repo/scripts/$s.sh"
  check "$s without toolchains fails" status_is "$work/$s" 1
  check "$s says where it looked" says "$work/$s" "$missing"
  run "$work/$s-skip" TAGWRIGHT_TOOLCHAINS="$missing" TAGWRIGHT_SKIP_WINDOWS=1 -- "$repo/scripts/$s.sh"
  check "$s opted out: succeeds" status_is "$work/$s-skip" 0
  check "$s opted out: says skipped" last_line_is "$work/$s-skip" \
    "$s: Windows tests skipped (TAGWRIGHT_SKIP_WINDOWS=1)"
done
[ $failures -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
