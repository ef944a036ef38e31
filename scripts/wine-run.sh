#!/usr/bin/env bash
# The cross build's CMAKE_CROSSCOMPILING_EMULATOR: runs a Windows program under Wine in the
# project's prefix and exits with the program's exit code.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

if [ $# -eq 0 ]; then
  echo "usage: wine-run.sh PROGRAM.exe [ARGS...]" >&2
  exit 2
fi

# The prefix belongs to the build directory that holds the program (the one with CMakeCache.txt).
build_dir=""
d="$(cd "$(dirname "$1")" 2>/dev/null && pwd)"
while [ -n "$d" ] && [ "$d" != / ]; do
  if [ -f "$d/CMakeCache.txt" ]; then build_dir="$d"; break; fi
  d="$(dirname "$d")"
done
[ -n "$build_dir" ] || build_dir="$PWD"

tessaly_wine_env "$build_dir"
if [ -z "${DISPLAY:-}" ]; then
  trap tessaly_stop_xvfb EXIT
  tessaly_start_xvfb || exit 1
fi
tessaly_ensure_prefix || exit 1

wine "$@"
rc=$?
wineserver -k 2>/dev/null
exit $rc
