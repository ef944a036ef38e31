# Shared by wine-run.sh, test.sh and run.sh; sourced, never run.
# shellcheck shell=bash

TESSALY_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Starts an Xvfb of our own and exports DISPLAY. -displayfd lets the server pick a free
# display itself, which avoids racing other runs on this machine for a number.
# Sets TESSALY_XVFB_PID; the caller stops it (tessaly_stop_xvfb) from its exit trap.
tessaly_start_xvfb() {
  local fdfile log n
  fdfile="$(mktemp)"
  log="${TESSALY_XVFB_LOG:-/dev/null}"
  Xvfb -displayfd 7 -screen 0 1024x768x24 -nolisten tcp -noreset 7>"$fdfile" >"$log" 2>&1 &
  TESSALY_XVFB_PID=$!
  for _ in $(seq 1 100); do
    n="$(tr -dc '0-9' <"$fdfile")"
    [ -n "$n" ] && break
    if ! kill -0 "$TESSALY_XVFB_PID" 2>/dev/null; then break; fi
    sleep 0.1
  done
  rm -f "$fdfile"
  if [ -z "${n:-}" ]; then
    echo "tessaly: Xvfb did not start (log: $log)" >&2
    kill "$TESSALY_XVFB_PID" 2>/dev/null
    TESSALY_XVFB_PID=""
    return 1
  fi
  export DISPLAY=":$n"
}

tessaly_stop_xvfb() {
  if [ -n "${TESSALY_XVFB_PID:-}" ]; then
    kill "$TESSALY_XVFB_PID" 2>/dev/null
    wait "$TESSALY_XVFB_PID" 2>/dev/null
    TESSALY_XVFB_PID=""
  fi
}

# Which Windows build runs under Wine on this machine, decided once: "win32" (the i686 build
# under 32-bit Wine) where the machine executes i386 programs, otherwise "win64" (the x86_64
# build under 64-bit Wine). TESSALY_WINE_ARCH=win64 forces the 64-bit path on any machine.
tessaly_wine_arch() {
  if [ -z "${TESSALY_WINE_ARCH:-}" ]; then
    if /usr/lib/wine/wine --version >/dev/null 2>&1; then
      TESSALY_WINE_ARCH=win32
    else
      TESSALY_WINE_ARCH=win64
    fi
  fi
  case "$TESSALY_WINE_ARCH" in
    win32 | win64) ;;
    *)
      echo "tessaly: TESSALY_WINE_ARCH must be win32 or win64, not '$TESSALY_WINE_ARCH'" >&2
      return 1
      ;;
  esac
  export TESSALY_WINE_ARCH
  echo "$TESSALY_WINE_ARCH"
}

# The build directory and toolchain file of each Windows build.
tessaly_build_dir() { echo "$TESSALY_ROOT/build/$1"; }
tessaly_toolchain() {
  case "$1" in
    win32) echo "$TESSALY_ROOT/cmake/mingw-i686.cmake" ;;
    win64) echo "$TESSALY_ROOT/cmake/mingw-x86_64.cmake" ;;
  esac
}

# The environment every Wine call of the project runs in. $1 is the build directory whose
# wineprefix is the default, $2 the Wine (win32 or win64; win32 when not given). The loader is
# called by its full path: /usr/bin/wine and the wineboot, winepath and regedit wrappers pick the
# 32-bit loader whenever its file exists, runnable or not.
tessaly_wine_env() {
  local arch="${2:-win32}"
  export WINEPREFIX="${TESSALY_WINEPREFIX:-$1/wineprefix}"
  export WINEARCH="$arch"
  if [ "$arch" = win64 ]; then
    export WINELOADER=/usr/lib/wine/wine64
  else
    export WINELOADER=/usr/lib/wine/wine
  fi
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export LANG=zh_CN.UTF-8
  export LC_ALL=zh_CN.UTF-8
}

# Wine's commands, through the loader that tessaly_wine_env chose.
tessaly_wine() { "$WINELOADER" "$@"; }
tessaly_winepath() { "$WINELOADER" winepath "$@"; }
tessaly_wineserver() { /usr/lib/wine/wineserver "$@"; }

# Creates $WINEPREFIX once. A virtual desktop stands in for the missing window manager (without
# it every hide or destroy waits 2 s and windows get no title bar); the crash dialog would wait
# forever for a click. Needs DISPLAY. The lock makes parallel first calls wait for one creator.
tessaly_ensure_prefix() {
  local ready="$WINEPREFIX/.tessaly-ready"
  [ -f "$ready" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 8
    [ -f "$ready" ] && exit 0
    rm -rf "$WINEPREFIX"
    echo "tessaly: creating Wine prefix $WINEPREFIX" >&2
    tessaly_wine wineboot -i >/dev/null 2>&1 || { echo "tessaly: wineboot failed" >&2; exit 1; }
    local reg
    reg="$(mktemp --suffix=.reg)"
    cat >"$reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1024x768"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
REG
    tessaly_wine regedit /S "$(tessaly_winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1
    local rc=$?
    rm -f "$reg"
    [ $rc -eq 0 ] || { echo "tessaly: importing the prefix settings failed" >&2; exit 1; }
    # Debian's wine does not look in fonts-wine's folder: without Marlett the caption buttons
    # are drawn as the letters "0 1 r".
    cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    tessaly_wineserver -w
    touch "$ready"
  ) 8>"$WINEPREFIX.lock"
}
