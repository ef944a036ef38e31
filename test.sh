#!/usr/bin/env bash
# Builds everything and runs every test: the core and its unit tests natively, then the Windows
# build (the unit tests again, and the end-to-end tests of Tessaly.exe) under Wine on a private
# Xvfb. Exits non-zero when anything fails.
#
# The Wine tests spend most of their time waiting on the program they drive, so they run in the
# background while the remaining checks (the other Windows build, clang-tidy, the sanitizers, the
# kill trials, the fuzz smoke) compile and run in the foreground at a lower priority: the program
# under test gets the processor whenever it wants it.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
source scripts/lib.sh

root="$PWD"
native="$root/build/native"
win32="$root/build/win32"
shots="$root/build/screenshots"
logs="$root/build/logs"
results=()
failed=0
t0=$SECONDS

stage() { printf '\n\033[1m== %s\033[0m\n' "$*"; stage_start=$SECONDS; }
record() {  # name, exit code[, seconds]
  local verdict=ok
  [ "$2" -eq 0 ] || { verdict=FAILED; failed=1; }
  results+=("$(printf '%-34s %-7s %4ss' "$1" "$verdict" "${3:-$((SECONDS - stage_start))}")")
}
summary() {
  printf '\n\033[1m== Summary\033[0m (a stage marked & ran in the background, beside the ones listed before it)\n'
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
# The foreground's share of the processor while the Wine tests run behind it.
low() { nice -n 15 "$@"; }

cleanup() {
  [ -n "${prefix_job:-}" ] && kill "$prefix_job" 2>/dev/null
  [ -n "${wine_job:-}" ] && kill -- "-$wine_job" 2>/dev/null
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then tessaly_wineserver -k 2>/dev/null; fi
  tessaly_stop_xvfb
}
trap cleanup EXIT
trap 'exit 130' INT TERM

stage "Dependencies"
must "dependencies" bash scripts/install-deps.sh
mkdir -p "$logs"

# Need no build: every include in src/core points to a lower folder, and no constant of a test
# file can hide another in the batches the tests compile in; each check still catches what is
# planted in a copy.
stage "Core layers (scripts/check-layers.sh)"
bash scripts/check-layers.sh --self-test && bash scripts/check-layers.sh
record "core layers" $?
stage "Test names (scripts/check-test-names.py)"
python3 scripts/check-test-names.py --self-test && python3 scripts/check-test-names.py
record "test names" $?

stage "Native build (Release)"
must "native configure" cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release
must "native build" cmake --build "$native"

stage "Native unit tests"
(cd "$native" && ctest --output-on-failure --no-tests=error -j "$(nproc)")
record "native tests" $?

# The i686 build is the product and is always compiled. Its tests run under 32-bit Wine where
# this machine executes i386 programs; elsewhere the x86_64 build of the same code is compiled
# and tested under 64-bit Wine, and of the i686 tree only the product is built.
wine_arch="$(tessaly_wine_arch)" || { record "wine choice" 1; summary; exit 1; }
if [ "$wine_arch" = win64 ]; then tested_name="x86_64, wine64"; else tested_name="i686, wine32"; fi
tested="$(tessaly_build_dir "$wine_arch")"

TESSALY_XVFB_LOG="$root/build/xvfb.log" tessaly_start_xvfb || { record "xvfb" 1; summary; exit 1; }
export TESSALY_WINEPREFIX="$tested/wineprefix"
tessaly_wine_env "$tested" "$wine_arch"
# The Wine prefix takes ~15 s to create; make it while the compiler runs.
tessaly_ensure_prefix >"$root/build/wineprefix.log" 2>&1 &
prefix_job=$!

if [ "$wine_arch" = win64 ]; then
  stage "Windows build (MinGW-w64 x86_64, for 64-bit Wine)"
  must "win64 configure" cmake -S . -B "$tested" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$(tessaly_toolchain win64)"
  must "win64 build (x86_64)" cmake --build "$tested"
else
  stage "Windows build (MinGW-w64 i686)"
  must "win32 configure" cmake -S . -B "$win32" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$(tessaly_toolchain win32)"
  must "win32 build (i686)" cmake --build "$win32"
fi

stage_start=$SECONDS
wait "$prefix_job"
rc=$?
prefix_job=""
[ $rc -eq 0 ] || cat "$root/build/wineprefix.log"
must "wine prefix (wait after build)" test $rc -eq 0

# The unit tests' two shards side by side, then the end-to-end tests alone (ctest runs them
# serially), in a process group of their own so that an interrupted run stops them too.
wine_name="win32 tests ($tested_name)"
rm -rf "$shots"
mkdir -p "$shots"
export TESSALY_SCREENSHOT_DIR="$shots"
printf '\n\033[1m== %s\033[0m: in the background, display %s (log: %s)\n' \
  "Windows tests under Wine ($tested_name)" "$DISPLAY" "$logs/wine-tests.log"
rm -f "$logs/wine-tests.seconds"
set -m
(
  start=$SECONDS
  cd "$tested" && ctest --output-on-failure --no-tests=error -j 2
  rc=$?
  echo $((SECONDS - start)) >"$logs/wine-tests.seconds"
  exit $rc
) >"$logs/wine-tests.log" 2>&1 &
wine_job=$!
set +m

if [ "$wine_arch" = win64 ]; then
  stage "Windows build (MinGW-w64 i686, the product)"
  must "win32 configure" low cmake -S . -B "$win32" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$(tessaly_toolchain win32)"
  must "win32 build (i686 product)" low cmake --build "$win32" --target Tessaly tessaly-cli
fi
stage_start=$SECONDS
scripts/check-imports.sh "$win32/Tessaly.exe"
record "start-up imports (i686)" $?

stage "clang-tidy over src/win32"
low scripts/clang-tidy.sh --win32
record "clang-tidy (win32 shell)" $?

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer; any report fails.
stage "Native unit tests under ASan + UBSan (build/asan)"
low cmake -S . -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DTESSALY_SANITIZE=ON >/dev/null &&
  low cmake --build "$root/build/asan" --target tessaly_unit_tests &&
  (cd "$root/build/asan" && low ctest --output-on-failure --no-tests=error -j "$(nproc)")
record "sanitizers (asan+ubsan)" $?

stage "Kill trials (100 writers killed with SIGKILL)"
low tests/crash/run.sh 100
record "kill trials (100)" $?

stage "Fuzz smoke (each target 4,000 runs from a fixed seed)"
low fuzz/run.sh --smoke 4000
record "fuzz smoke" $?

stage "clang-tidy over src/ (native)"
low scripts/clang-tidy.sh
record "clang-tidy" $?

stage "Windows tests under Wine ($tested_name, display $DISPLAY)"
wait "$wine_job"
rc=$?
wine_job=""
cat "$logs/wine-tests.log"
record "& $wine_name" $rc "$(cat "$logs/wine-tests.seconds" 2>/dev/null || echo '?')"

# The release zips made from the builds above (no second build: scripts/package.sh --verify
# proves that two builds agree), listed and checked; then the zip of the tested target, unpacked
# into two folders whose paths hold spaces and Chinese characters, run from there end to end.
stage "Release package (scripts/package.sh --built) and a run from the unzipped folders"
if bash scripts/package.sh --built --out "$root/dist"; then
  word=x86
  [ "$wine_arch" = win64 ] && word=x64
  zip="$(ls "$root"/dist/Tessaly-*-windows-$word.zip 2>/dev/null | head -1)"
  unpacked_1="$WINEPREFIX/drive_c/用户 文件/密保 卡"
  unpacked_2="$WINEPREFIX/drive_c/另一个 文件夹/密保 卡 二"
  rm -rf "$WINEPREFIX/drive_c/用户 文件" "$WINEPREFIX/drive_c/另一个 文件夹"
  if [ -n "$zip" ] && /usr/bin/python3 scripts/release_zip.py unpack "$zip" "$unpacked_1" &&
      /usr/bin/python3 scripts/release_zip.py unpack "$zip" "$unpacked_2"; then
    TESSALY_UNPACKED_1="$unpacked_1" TESSALY_UNPACKED_2="$unpacked_2" \
      scripts/wine-run.sh --arch="$wine_arch" "$tested/tessaly_e2e.exe" --gtest_brief=1 \
        --gtest_filter='FromPackage.*'
    record "release package and run from it" $?
  else
    echo "package: cannot unpack the $word zip"
    record "release package and run from it" 1
  fi
else
  record "release package and run from it" 1
fi

shopt -s nullglob
bmps=("$shots"/*.bmp)
if [ ${#bmps[@]} -gt 0 ]; then
  for f in "${bmps[@]}"; do convert "$f" "${f%.bmp}.png" && rm -f "$f"; done
  echo "Screenshots of the end-to-end tests: $shots/ (${#bmps[@]} PNG files)"
fi

summary
exit $failed
