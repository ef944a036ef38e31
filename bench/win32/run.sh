#!/usr/bin/env bash
# Start-up time and peak working set of Tessaly.exe under Wine beside a bare Win32 window program;
# not part of the default build. Usage: bench/win32/run.sh BUILD_DIR [RUNS], BUILD_DIR being
# build/win32 or, where this machine runs only 64-bit Wine, build/win64
# Needs DISPLAY (an Xvfb) unless run through scripts/wine-run.sh's environment.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../scripts/lib.sh"
build="$(cd "${1:?win32 build directory}" && pwd)"
runs="${2:-15}"
out="$build/bench-startup"
rm -rf "$out" && mkdir -p "$out/auto" "$out/login" "$out/bare"

arch="$(tessaly_wine_arch)"
if [ "$arch" = win64 ]; then cxx=x86_64-w64-mingw32-g++-posix; else cxx=i686-w64-mingw32-g++-posix; fi
flags=(-std=c++20 -O2 -static -municode -Wall -Wextra -Werror)
"$cxx" "${flags[@]}" -mwindows "$here/bare_window.cpp" -o "$out/bare/bare_window.exe"
if [ "$arch" = win64 ]; then windres=x86_64-w64-mingw32-windres; else windres=i686-w64-mingw32-windres; fi
printf '#include <windows.h>\nCREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST "%s"\n' \
  "$here/../../src/win32/app/tessaly.manifest" >"$out/bare/manifest.rc"
"$windres" "$out/bare/manifest.rc" -O coff -o "$out/bare/manifest.res"
"$cxx" "${flags[@]}" -mwindows -DBARE_COMMON_CONTROLS "$here/bare_window.cpp" "$out/bare/manifest.res" \
  -lcomctl32 -o "$out/bare/bare_window_cc.exe"
"$cxx" "${flags[@]}" "$here/startup_bench.cpp" -o "$out/startup_bench.exe" -lpsapi

# Automatic login with the empty password and no registry value opens the main window directly;
# a folder without a store opens the login window.
cp "$build/Tessaly.exe" "$out/auto/"
cp "$build/Tessaly.exe" "$out/login/"
printf '[配置]\r\n自动登陆=真\r\n备份提示=假\r\n' | iconv -f utf-8 -t gbk >"$out/auto/KWB.ini"

tessaly_wine_env "$build" "$arch"
[ -n "${DISPLAY:-}" ] || { trap tessaly_stop_xvfb EXIT; tessaly_start_xvfb; }
tessaly_ensure_prefix
w() { tessaly_winepath -w "$1"; }
tessaly_wine "$out/startup_bench.exe" "$runs" \
  "$(w "$out/bare/bare_window.exe")" BareWindow 0 \
  "$(w "$out/bare/bare_window_cc.exe")" BareWindow 0 \
  "$(w "$out/auto/Tessaly.exe")" TessalyMain 1 \
  "$(w "$out/login/Tessaly.exe")" TessalyLogin 0
tessaly_wineserver -k 2>/dev/null || true
