#!/usr/bin/env bash
# The release: from the Release builds of both Windows targets, dist/Tessaly-<version>-windows-x86.zip
# (i686) and dist/Tessaly-<version>-windows-x64.zip (x86_64), each holding Tessaly.exe,
# tessaly-cli.exe, README.txt, LICENSE.txt and GETTING-STARTED.txt (no KWB.ini: the first start
# makes one), and dist/SHA256SUMS. Every zip is listed and checked once written.
#
#   scripts/package.sh            builds what is out of date in build/win32 and build/win64
#                                 (configured as Release when new) and packages both
#   scripts/package.sh --built    packages the targets already built, building nothing (test.sh)
#   scripts/package.sh --verify   builds the current commit twice, in two fresh folders of
#                                 different paths, at two times, under two time zones, and
#                                 compares every exe and zip byte for byte
#   --out DIR                     writes into DIR instead of dist/
#
# The zips' dates are the commit's time (SOURCE_DATE_EPOCH when set, as --verify sets it for a
# tree without .git); the version is the one of CMakeLists.txt's project().
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$TESSALY_ROOT" || exit 1

mode=build
out="$TESSALY_ROOT/dist"
while [ $# -gt 0 ]; do
  case "$1" in
    --built) mode=built ;;
    --verify) mode=verify ;;
    --out) shift; out="${1:?--out needs a folder}" ;;
    --out=*) out="${1#--out=}" ;;
    -h | --help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "package: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
  shift
done

die() { echo "package: $*" >&2; exit 1; }
python=/usr/bin/python3
[ -x "$python" ] || python=python3
zip_tool() { "$python" "$TESSALY_ROOT/scripts/release_zip.py" "$@"; }

version="$(sed -n 's/^project(Tessaly VERSION \([0-9][0-9.]*\) .*/\1/p' CMakeLists.txt)"
[ -n "$version" ] || die "no version in CMakeLists.txt's project()"

commit_epoch() {
  if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "$SOURCE_DATE_EPOCH"
  else
    git -C "$TESSALY_ROOT" log -1 --format=%ct 2>/dev/null
  fi
}

# --- --verify: two independent builds of HEAD, compared
if [ "$mode" = verify ]; then
  git -C "$TESSALY_ROOT" rev-parse --verify -q HEAD >/dev/null || die "--verify needs a git checkout"
  if [ -n "$(git -C "$TESSALY_ROOT" status --porcelain --untracked-files=no)" ]; then
    echo "package: the working tree has changes; --verify builds the commit HEAD without them"
  fi
  # One commit for both builds, however HEAD moves meanwhile.
  commit="$(git -C "$TESSALY_ROOT" rev-parse HEAD)"
  epoch="$(git -C "$TESSALY_ROOT" log -1 --format=%ct "$commit")"
  work="$(mktemp -d "${TMPDIR:-/tmp}/tessaly-verify.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  # Two paths of different lengths, one of them with Chinese characters in it.
  first="$work/a"
  second="$work/第二次构建/deeper/b"
  run=0
  for dir in "$first" "$second"; do
    run=$((run + 1))
    mkdir -p "$dir/src"
    git -C "$TESSALY_ROOT" archive "$commit" | tar -x -C "$dir/src" || die "cannot unpack $commit"
    zone=UTC
    [ $run -eq 2 ] && zone=Asia/Shanghai && sleep 2
    echo "== build $run of ${commit:0:7} in $dir (TZ=$zone)"
    t=$SECONDS
    (cd "$dir/src" && TZ=$zone SOURCE_DATE_EPOCH=$epoch CCACHE_DISABLE=1 \
       bash scripts/package.sh --out "$dir/dist") >"$dir/log" 2>&1 ||
      { tail -30 "$dir/log"; die "build $run failed (log above)"; }
    echo "   $((SECONDS - t)) s"
  done
  same=0
  differ=0
  while IFS= read -r -d '' f; do
    rel="${f#"$first/"}"
    other="$second/$rel"
    if [ ! -f "$other" ]; then
      echo "DIFFERS  $rel (only in the first build)"; differ=$((differ + 1)); continue
    fi
    if cmp -s "$f" "$other"; then
      same=$((same + 1))
    else
      echo "DIFFERS  $rel"
      case "$rel" in *.zip) zip_tool diff "$f" "$other" ;; esac
      differ=$((differ + 1))
    fi
  done < <(find "$first/dist" "$first/src/build" -maxdepth 3 -type f \
             \( -name '*.zip' -o -name SHA256SUMS -o -name Tessaly.exe -o -name tessaly-cli.exe \) \
             -print0 | sort -z)
  if [ $differ -ne 0 ]; then
    echo "package --verify: $differ file(s) differ, $same identical"
    exit 1
  fi
  [ $same -gt 0 ] || die "--verify compared nothing"
  echo "package --verify: the two builds are byte-identical ($same files: exes, zips, SHA256SUMS)"
  sed 's/^/  /' "$first/dist/SHA256SUMS"
  exit 0
fi

# --- one build per target
epoch="$(commit_epoch)"
[ -n "$epoch" ] || die "no commit time: run inside the git checkout or set SOURCE_DATE_EPOCH"

build_target() {  # arch
  local dir toolchain
  dir="$(tessaly_build_dir "$1")"
  toolchain="$(tessaly_toolchain "$1")"
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      >/dev/null || return 1
  fi
  cmake --build "$dir" --target Tessaly tessaly-cli
}

# The build's version and type must be the release's: an old or Debug tree is not packaged.
check_tree() {  # dir
  local cache="$1/CMakeCache.txt"
  grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$cache" ||
    die "$1 is not a Release build ($(grep '^CMAKE_BUILD_TYPE:' "$cache"))"
  grep -qx "CMAKE_PROJECT_VERSION:STATIC=$version" "$cache" ||
    die "$1 was configured for another version; run cmake again"
}

mkdir -p "$out" || die "cannot make $out"
stage="$(mktemp -d "${TMPDIR:-/tmp}/tessaly-package.XXXXXX")"
trap 'rm -rf "$stage"' EXIT
zip_tool text README.md "$stage/README.txt" &&
  zip_tool text LICENSE "$stage/LICENSE.txt" &&
  zip_tool text packaging/GETTING-STARTED.txt "$stage/GETTING-STARTED.txt" ||
  die "cannot prepare the texts"

made=()
for arch in win32 win64; do
  case "$arch" in win32) word=x86 ;; win64) word=x64 ;; esac
  dir="$(tessaly_build_dir "$arch")"
  if [ "$mode" = build ]; then
    build_target "$arch" || die "the $arch build failed"
  elif [ ! -f "$dir/Tessaly.exe" ] || [ ! -f "$dir/tessaly-cli.exe" ]; then
    echo "package: no $arch build in $dir; its zip is left out"
    continue
  fi
  check_tree "$dir"
  name="Tessaly-$version-windows-$word.zip"
  members=("Tessaly.exe=$dir/Tessaly.exe" "tessaly-cli.exe=$dir/tessaly-cli.exe"
           "README.txt=$stage/README.txt" "LICENSE.txt=$stage/LICENSE.txt"
           "GETTING-STARTED.txt=$stage/GETTING-STARTED.txt")
  rm -f "$out/$name"
  zip_tool make "$out/$name.tmp" "$epoch" "${members[@]}" && mv "$out/$name.tmp" "$out/$name" ||
    die "cannot write $out/$name"
  zip_tool check "$out/$name" "$epoch" "${members[@]}" || die "$name is not what was packaged"
  made+=("$name")
done
[ ${#made[@]} -gt 0 ] || die "nothing to package: build first (scripts/package.sh without --built)"

(cd "$out" && sha256sum "${made[@]}" >SHA256SUMS.tmp && mv SHA256SUMS.tmp SHA256SUMS &&
   sha256sum --quiet -c SHA256SUMS) || die "cannot write or check $out/SHA256SUMS"
# Zips of another version or target left from earlier runs are not this release.
for f in "$out"/Tessaly-*.zip; do
  [ -e "$f" ] || continue
  keep=0
  for m in "${made[@]}"; do [ "$(basename "$f")" = "$m" ] && keep=1; done
  [ $keep -eq 1 ] || rm -f "$f"
done
echo "package: $out"
sed 's/^/  /' "$out/SHA256SUMS"
