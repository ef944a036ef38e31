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

# The environment every Wine call of the project runs in. $1 is the build directory whose
# wineprefix is the default.
tessaly_wine_env() {
  export WINEPREFIX="${TESSALY_WINEPREFIX:-$1/wineprefix}"
  export WINEARCH=win32
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export LANG=zh_CN.UTF-8
  export LC_ALL=zh_CN.UTF-8
}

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
    wineboot -i >/dev/null 2>&1 || { echo "tessaly: wineboot failed" >&2; exit 1; }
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
    wine regedit /S "$(winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1
    local rc=$?
    rm -f "$reg"
    [ $rc -eq 0 ] || { echo "tessaly: importing the prefix settings failed" >&2; exit 1; }
    # Debian's wine does not look in fonts-wine's folder: without Marlett the caption buttons
    # are drawn as the letters "0 1 r".
    cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    wineserver -w
    touch "$ready"
  ) 8>"$WINEPREFIX.lock"
}
