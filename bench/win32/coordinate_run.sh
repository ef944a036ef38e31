#!/usr/bin/env bash
# Output by coordinate under Wine: hotkey to box, Enter to the codes typed, beside F1 for one
# code; not part of the default build. Usage: bench/win32/coordinate_run.sh BUILD_DIR [RUNS],
# BUILD_DIR being build/win32 or, where this machine runs only 64-bit Wine, build/win64.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$here/../.."
source "$root/scripts/lib.sh"
build="$(cd "${1:?win32 build directory}" && pwd)"
runs="${2:-10}"
out="$build/bench-coordinate"
rm -rf "$out" && mkdir -p "$out/app"

arch="$(tessaly_wine_arch)"
if [ "$arch" = win64 ]; then cxx=x86_64-w64-mingw32-g++-posix; else cxx=i686-w64-mingw32-g++-posix; fi
"$cxx" -std=c++20 -O2 -static -municode -Wall -Wextra -Werror -finput-charset=UTF-8 \
  -fexec-charset=GB18030 -I"$root/src" -I"$build/generated" "$here/coordinate_bench.cpp" \
  "$root/src/core/store/cipher.cpp" "$root/src/core/text/secure_wipe.cpp" \
  -o "$out/coordinate_bench.exe" -lcomctl32
cp "$build/Tessaly.exe" "$out/app/"

tessaly_wine_env "$build" "$arch"
[ -n "${DISPLAY:-}" ] || { trap tessaly_stop_xvfb EXIT; tessaly_start_xvfb; }
tessaly_ensure_prefix
tessaly_wine "$out/coordinate_bench.exe" "$runs" "$(tessaly_winepath -w "$out/app")"
tessaly_wineserver -k 2>/dev/null || true
