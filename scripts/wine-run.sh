#!/usr/bin/env bash
# The cross build's CMAKE_CROSSCOMPILING_EMULATOR: runs a Windows program under Wine in the
# project's prefix and exits with the program's exit code.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

arch=win32
case "${1:-}" in
  --arch=win32 | --arch=win64) arch="${1#--arch=}"; shift ;;
esac
if [ $# -eq 0 ]; then
  echo "usage: wine-run.sh [--arch=win32|--arch=win64] PROGRAM.exe [ARGS...]" >&2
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

tessaly_wine_env "$build_dir" "$arch"
if [ -z "${DISPLAY:-}" ]; then
  trap tessaly_stop_xvfb EXIT
  tessaly_start_xvfb || exit 1
fi
tessaly_ensure_prefix || exit 1

# wineserver -k ends every program of the prefix, so only the last of parallel runs may call it
# (an earlier one would cut the others short, and Wine then reports exit code 0).
exec 9>"$WINEPREFIX.run.lock"
flock -s 9
tessaly_wine "$@" 9>&-
rc=$?
if flock -x -n 9; then tessaly_wineserver -k 2>/dev/null; fi
exit $rc
