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
# dependencies list them), its compile command, the checks, the arguments or clang-tidy change: a
# full run takes minutes. The marks are kept per user, not per checkout, and their keys hold no
# path of the checkout (only the bytes read and the command with the checkout's folder left out),
# so that a second clone of the same sources finds them too.
marks="${XDG_CACHE_HOME:-$HOME/.cache}/tessaly/clang-tidy-clean"
mkdir -p "$marks"
config="$( (cat .clang-tidy; clang-tidy --version; printf '%s\n' "${extra[@]}") | sha1sum | cut -c1-40)"
ninja -C "$build" -t deps >"$tidy/deps.txt" 2>/dev/null || true
# One line per file: its key, a tab, the file.
mapfile -t keyed < <(printf '%s\0' "${files[@]}" | python3 -c '
import hashlib, json, os, sys
root, build, deps_file, commands_file, config = sys.argv[1:6]
files = [f for f in sys.stdin.buffer.read().decode().split("\0") if f]
deps, src = {}, None
for line in open(deps_file, encoding="utf-8", errors="surrogateescape"):
    line = line.rstrip("\n")
    if line and not line.startswith(" "):
        src = None
    elif line.startswith("    "):
        f = os.path.normpath(os.path.join(build, line[4:]))
        if src is None:
            src = f
            deps[src] = []
        else:
            deps[src].append(f)
commands = {}
for entry in json.load(open(commands_file, encoding="utf-8")):
    text = entry.get("command") or " ".join(entry.get("arguments", []))
    commands[os.path.normpath(entry["file"])] = text.replace(root, "<checkout>")
seen = {}
def content(path):
    if path not in seen:
        try:
            seen[path] = hashlib.sha1(open(path, "rb").read()).digest()
        except OSError:
            seen[path] = b"unreadable"
    return seen[path]
for f in files:
    f = os.path.normpath(f)
    h = hashlib.sha1(config.encode())
    h.update(commands.get(f, "").encode())
    h.update(content(f))
    for d in deps.get(f, ["<no dependencies known>"]):
        h.update(content(d))
    print(h.hexdigest() + "\t" + f)
' "$PWD" "$PWD/$build" "$tidy/deps.txt" "$tidy/compile_commands.json" "$config")
todo=()
declare -A key_of
for line in "${keyed[@]}"; do
  f="${line#*$'\t'}"
  key_of[$f]="${line%%$'\t'*}"
  [ -e "$marks/${key_of[$f]}" ] || todo+=("$f")
done
echo "clang-tidy: ${#keyed[@]} files, $(( ${#keyed[@]} - ${#todo[@]} )) unchanged since found clean"
files=("${todo[@]}")
[ ${#files[@]} -gt 0 ] || exit 0
# clang-tidy counts the warnings it suppressed in system headers on stderr; only findings show.
rc=0
printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 4 clang-tidy -p "$tidy" --quiet "${extra[@]}" \
  >"$tidy/findings.txt" 2>&1 || rc=$?
grep -v '^[0-9]* warnings\? generated\.$' "$tidy/findings.txt" || true
# A finding in a header is reported under the header's name, so only a clean run marks its files.
if [ $rc -eq 0 ]; then
  for f in "${files[@]}"; do touch "$marks/${key_of[$f]}"; done
  echo "clang-tidy: no findings in the ${#files[@]} files checked"
fi
exit $rc
