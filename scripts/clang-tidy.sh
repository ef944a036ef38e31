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

# A file found clean is not checked again until it, a header it includes (as the native build's
# dependencies list them), the checks or clang-tidy change: a full run takes minutes.
mkdir -p "$tidy/clean"
config="$( (cat .clang-tidy; clang-tidy --version) | sha1sum | cut -c1-40)"
ninja -C "$native" -t deps 2>/dev/null | awk -v root="$PWD/" -v build="$PWD/$native/" '
  /^[^ ].*\.cpp\.o: / { if (src != "") print src "\t" deps; src = ""; deps = ""; first = 1; next }
  /^    / { f = $1; sub(/^(\.\.\/)+/, root, f); if (f !~ /^\//) f = build f;
            if (first) { src = f; first = 0 } else deps = deps " " f }
  END { if (src != "") print src "\t" deps }' >"$tidy/deps.txt"
stamp() {  # file -> key of its text, its headers' texts and the configuration
  local deps
  deps="$(awk -F'\t' -v f="$1" '$1 == f { print $2 }' "$tidy/deps.txt")"
  # shellcheck disable=SC2086
  { echo "$config"; cat "$1" $deps 2>/dev/null || echo "unreadable"; } | sha1sum | cut -c1-40
}
todo=()
declare -A key_of
for f in "${files[@]}"; do
  key_of[$f]="$(stamp "$f")"
  [ -e "$tidy/clean/${key_of[$f]}" ] || todo+=("$f")
done
echo "clang-tidy: ${#files[@]} files, $(( ${#files[@]} - ${#todo[@]} )) unchanged since found clean"
files=("${todo[@]}")
[ ${#files[@]} -gt 0 ] || exit 0
# clang-tidy counts the warnings it suppressed in system headers on stderr; only findings show.
rc=0
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$tidy" --quiet \
  >"$tidy/findings.txt" 2>&1 || rc=$?
grep -v '^[0-9]* warnings\? generated\.$' "$tidy/findings.txt" || true
# A finding in a header is reported under the header's name, so only a clean run marks its files.
if [ $rc -eq 0 ]; then
  for f in "${files[@]}"; do touch "$tidy/clean/${key_of[$f]}"; done
  echo "clang-tidy: no findings in the ${#files[@]} files checked"
fi
exit $rc
