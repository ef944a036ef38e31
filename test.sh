#!/usr/bin/env bash
# Builds everything and runs every test: the core and its unit tests natively, then the Windows
# build (the unit tests again, and the end-to-end tests of Tessaly.exe) under Wine on a private
# Xvfb. Exits non-zero when anything fails.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
source scripts/lib.sh

root="$PWD"
native="$root/build/native"
win32="$root/build/win32"
shots="$root/build/screenshots"
results=()
failed=0
t0=$SECONDS

stage() { printf '\n\033[1m== %s\033[0m\n' "$*"; stage_start=$SECONDS; }
record() {  # name, exit code
  local verdict=ok
  [ "$2" -eq 0 ] || { verdict=FAILED; failed=1; }
  results+=("$(printf '%-34s %-7s %4ss' "$1" "$verdict" $((SECONDS - stage_start)))")
}
summary() {
  printf '\n\033[1m== Summary\033[0m\n'
  printf '  %s\n' "${results[@]}"
  printf '  %-34s %-7s %4ss\n' "total" "$([ $failed -eq 0 ] && echo ok || echo FAILED)" $((SECONDS - t0))
}
# A build that fails ends the run: nothing after it can say anything.
must() {  # name, command...
  local name="$1"; shift
  "$@"
  local rc=$?
  record "$name" $rc
  if [ $rc -ne 0 ]; then summary; exit $rc; fi
}

cleanup() {
  [ -n "${prefix_job:-}" ] && kill "$prefix_job" 2>/dev/null
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null; fi
  tessaly_stop_xvfb
}
trap cleanup EXIT
trap 'exit 130' INT TERM

stage "Dependencies"
must "dependencies" bash scripts/install-deps.sh

stage "Native build (Release)"
must "native configure" cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release
must "native build" cmake --build "$native"

stage "Native unit tests"
(cd "$native" && ctest --output-on-failure --no-tests=error)
record "native tests" $?

stage "Windows build (MinGW-w64 i686)"
must "win32 configure" cmake -S . -B "$win32" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake"
# The Wine prefix takes ~15 s to create; make it while the compiler runs.
TESSALY_XVFB_LOG="$root/build/xvfb.log" tessaly_start_xvfb || { record "xvfb" 1; summary; exit 1; }
export TESSALY_WINEPREFIX="$win32/wineprefix"
tessaly_wine_env "$win32"
tessaly_ensure_prefix >"$root/build/wineprefix.log" 2>&1 &
prefix_job=$!
must "win32 build" cmake --build "$win32"
stage_start=$SECONDS
wait "$prefix_job"
rc=$?
prefix_job=""
[ $rc -eq 0 ] || cat "$root/build/wineprefix.log"
must "wine prefix (wait after build)" test $rc -eq 0

stage "Windows tests under Wine (display $DISPLAY)"
rm -rf "$shots"
mkdir -p "$shots"
export TESSALY_SCREENSHOT_DIR="$shots"
(cd "$win32" && ctest --output-on-failure --no-tests=error)
record "win32 tests (unit + e2e)" $?

shopt -s nullglob
bmps=("$shots"/*.bmp)
if [ ${#bmps[@]} -gt 0 ]; then
  for f in "${bmps[@]}"; do convert "$f" "${f%.bmp}.png" && rm -f "$f"; done
  echo "Screenshots of the end-to-end tests: $shots/ (${#bmps[@]} PNG files)"
fi

summary
exit $failed
