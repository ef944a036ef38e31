#!/usr/bin/env bash
# Builds Tessaly.exe and runs it under Wine in Chinese (zh_CN.UTF-8, code page 936). The program
# folder is build/run/: its KWB.ini lives there, beside the copied exe, and survives rebuilds.
# Without a display it runs on a private Xvfb, saves a screenshot of the first window and stops.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
source scripts/lib.sh

root="$PWD"
appdir="$root/build/run"

bash scripts/install-deps.sh
# The 32-bit program where this machine runs 32-bit Wine, else the x86_64 build of the same code.
arch="$(tessaly_wine_arch)"
build="$(tessaly_build_dir "$arch")"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$(tessaly_toolchain "$arch")"
fi
cmake --build "$build" --target Tessaly
mkdir -p "$appdir"
cp -f "$build/Tessaly.exe" "$appdir/"

# A prefix of its own: the tests clear the automatic-login registry value in theirs.
export TESSALY_WINEPREFIX="${TESSALY_WINEPREFIX:-$root/build/run-wineprefix-$arch}"
tessaly_wine_env "$build" "$arch"

if [ -n "${DISPLAY:-}" ]; then
  tessaly_ensure_prefix
  cd "$appdir"
  exec "$WINELOADER" Tessaly.exe
fi

cleanup() {
  tessaly_wineserver -k 2>/dev/null
  tessaly_stop_xvfb
}
trap cleanup EXIT
tessaly_start_xvfb
tessaly_ensure_prefix
(cd "$appdir" && exec "$WINELOADER" Tessaly.exe) >/dev/null 2>&1 &
app=$!

# Inside Wine's virtual desktop the program's windows are X windows too, named by their titles.
shown=""
for _ in $(seq 1 150); do
  if xdotool search --onlyvisible --name '^Tessaly' >/dev/null 2>&1; then shown=1; break; fi
  kill -0 "$app" 2>/dev/null || break
  sleep 0.2
done
if [ -z "$shown" ]; then
  echo "run.sh: no Tessaly window appeared within 30 s" >&2
  exit 1
fi
sleep 1  # let the first paint finish before the picture is taken
shot="$root/build/run-screenshot.png"
import -window root "$shot"
echo "Tessaly ran headless on display $DISPLAY; screenshot: $shot"
echo "Its data folder is $appdir (KWB.ini). Run with a DISPLAY to use the program."
