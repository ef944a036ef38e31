#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over the sources of src/.
#   scripts/clang-tidy.sh [FILE...]          the native sources (core, posix, cli), with the compile
#                                            commands of build/native (default: all of them)
#   scripts/clang-tidy.sh --win32 [FILE...]  the Windows shell (src/win32), with the compile
#                                            commands of the i686 build (build/win32, which must
#                                            have been configured) read for x86_64: there a
#                                            size_t, a pointer and an LRESULT are wider than a
#                                            DWORD, so narrowing shows
# Clang does not take GCC's -fexec-charset, nor -Wno-restrict, so it reads a copy of those
# commands without them (build/tidy, build/tidy-win32); the literals then stay UTF-8, which
# changes no check. Exits non-zero on any finding.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
extra=()
if [ "${1:-}" = --win32 ]; then
  shift
  build=build/win32
  tidy=build/tidy-win32
  [ -f "$build/compile_commands.json" ] || { echo "clang-tidy: configure $build first" >&2; exit 2; }
  cxx=x86_64-w64-mingw32-g++-posix
  # Clang reads MinGW's C++ headers where the cross compiler itself finds them. The Win32 message
  # interface hands pointers over in integers (LPARAM, LONG_PTR), so the cast check is left out.
  extra=(--extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-nostdinc++
         "--checks=-performance-no-int-to-ptr")
  while read -r dir; do
    case "$dir" in */include/c++*) extra+=("--extra-arg=-isystem$dir") ;; esac
  done < <(echo | "$cxx" -xc++ -E -v - 2>&1 | sed -n '/search starts here/,/End of search list/p')
  scope='/src/win32/'
  target=Tessaly
else
  build=build/native
  tidy=build/tidy
  if [ ! -f "$build/compile_commands.json" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  scope='/src/'
  target=tessaly_core
fi
# The generated header must exist before clang-tidy reads the sources.
cmake --build "$build" --target "$target" >/dev/null
mkdir -p "$tidy"
sed -e 's/ -fexec-charset=GB18030//g' -e 's/ -Wno-restrict//g' \
  "$build/compile_commands.json" >"$tidy/compile_commands.json"

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  mapfile -t files < <(sed -n 's/^ *"file": "\(.*\/src\/[^"]*\.cpp\)",\?$/\1/p' "$tidy/compile_commands.json" |
    grep -F "$scope" | sort -u)
fi

# A file found clean is not checked again until it, a header it includes (as the build's
# dependencies list them), the checks, the arguments or clang-tidy change: a full run takes
# minutes.
mkdir -p "$tidy/clean"
config="$( (cat .clang-tidy; clang-tidy --version; printf '%s\n' "${extra[@]}") | sha1sum | cut -c1-40)"
ninja -C "$build" -t deps 2>/dev/null | awk -v root="$PWD/" -v build="$PWD/$build/" '
  /^[^ ].*\.cpp\.obj?: / { if (src != "") print src "\t" deps; src = ""; deps = ""; first = 1; next }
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
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$tidy" --quiet "${extra[@]}" \
  >"$tidy/findings.txt" 2>&1 || rc=$?
grep -v '^[0-9]* warnings\? generated\.$' "$tidy/findings.txt" || true
# A finding in a header is reported under the header's name, so only a clean run marks its files.
if [ $rc -eq 0 ]; then
  for f in "${files[@]}"; do touch "$tidy/clean/${key_of[$f]}"; done
  echo "clang-tidy: no findings in the ${#files[@]} files checked"
fi
exit $rc
