#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over the native sources of src/ (core, posix, cli),
# using the compile commands of build/native. Clang does not take GCC's -fexec-charset, nor
# -Wno-restrict, so it reads a copy of those commands without them (build/tidy); the literals
# then stay UTF-8, which changes no check. Exits non-zero on any finding.
#   scripts/clang-tidy.sh [FILE...]     (default: every src/ file of the native build)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
native=build/native
tidy=build/tidy
if [ ! -f "$native/compile_commands.json" ]; then
  cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
# The generated header must exist before clang-tidy reads the sources.
cmake --build "$native" --target tessaly_core >/dev/null
mkdir -p "$tidy"
sed -e 's/ -fexec-charset=GB18030//g' -e 's/ -Wno-restrict//g' \
  "$native/compile_commands.json" >"$tidy/compile_commands.json"

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  mapfile -t files < <(sed -n 's/^ *"file": "\(.*\/src\/[^"]*\)",\?$/\1/p' "$tidy/compile_commands.json" | sort -u)
fi
# clang-tidy counts the warnings it suppressed in system headers on stderr; only findings show.
rc=0
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$tidy" --quiet \
  >"$tidy/findings.txt" 2>&1 || rc=$?
grep -v '^[0-9]* warnings\? generated\.$' "$tidy/findings.txt" || true
if [ $rc -eq 0 ]; then echo "clang-tidy: no findings in ${#files[@]} files"; fi
exit $rc
