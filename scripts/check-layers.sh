#!/usr/bin/env bash
# Keeps the folders of src/core pointing one way: a core file includes only its own folder and
# folders of a lower rank, and no core file includes <windows.h>. Fails naming every include that
# breaks the rule.
#   scripts/check-layers.sh [ROOT]    checks ROOT/src/core (ROOT: this repository)
#   scripts/check-layers.sh --self-test
#                                     plants wrong includes in a copy of src/core and fails unless
#                                     each one is caught and the untouched copy passes
set -uo pipefail

# The floors, top down. A folder may include a folder of a lower rank; two folders of the same
# rank (app/ and output/, the ground) do not include each other.
declare -A rank=(
  [ui]=6
  [app]=5 [output]=5
  [session]=4
  [grid]=3
  [store]=2
  [text]=1 [crypto]=1 [platform]=1
)

check() {  # root
  local core="$1/src/core" rc=0 file line text from to
  [ -d "$core" ] || { echo "check-layers: no $core" >&2; return 2; }
  while IFS=: read -r file line text; do
    local where="${file#"$1"/}:$line: $text"
    from="${file#"$core"/}"
    from="${from%%/*}"
    if [[ "$text" =~ \<[Ww][Ii][Nn][Dd][Oo][Ww][Ss]\.[Hh]\>|\"[Ww][Ii][Nn][Dd][Oo][Ww][Ss]\.[Hh]\" ]]; then
      echo "check-layers: $where: the core never includes windows.h; put the call behind core/platform/platform.h" >&2
      rc=1
      continue
    fi
    if [[ "$text" == *'"'*..*'"'* ]]; then
      echo "check-layers: $where: include core files by their core/ path, not a relative one" >&2
      rc=1
      continue
    fi
    [[ "$text" =~ \"core/([^/\"]+)/ ]] || continue
    to="${BASH_REMATCH[1]}"
    [ "$from" = "$to" ] && continue
    if [ -z "${rank[$from]:-}" ] || [ -z "${rank[$to]:-}" ]; then
      echo "check-layers: $where: core/$from/ or core/$to/ has no floor in scripts/check-layers.sh" >&2
      rc=1
    elif [ "${rank[$to]}" -ge "${rank[$from]}" ]; then
      echo "check-layers: $where: $from/ may not include $to/ (it stands at or above $from/)" >&2
      rc=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' "$core" --include='*.h' --include='*.cpp' --include='*.in')
  return $rc
}

self_test() {
  local here tmp rc=0
  here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' RETURN
  expect() {  # verdict (pass|fail), what, file to plant in, include line
    rm -rf "$tmp/src"
    mkdir -p "$tmp/src"
    cp -r "$here/src/core" "$tmp/src/core"
    [ -n "$3" ] && printf '%s\n' "$4" >> "$tmp/src/core/$3"
    local out got=pass
    out="$(check "$tmp" 2>&1)" || got=fail
    if [ "$got" != "$1" ]; then
      echo "check-layers self-test: $2: expected $1, got $got" >&2
      [ -n "$out" ] && echo "$out" >&2
      rc=1
    elif [ "$1" = fail ] && [[ "$out" != *"src/core/$3"* ]]; then
      echo "check-layers self-test: $2: failed without naming src/core/$3: $out" >&2
      rc=1
    fi
  }
  expect pass "untouched copy" "" ""
  expect fail "store/ includes ui/" store/sealed.cpp '#include "core/ui/lock.h"'
  expect fail "grid/ includes session/" grid/card_grid.h '#include "core/session/main_context.h"'
  expect fail "app/ includes output/" app/login.cpp '#include "core/output/output_modes.h"'
  expect fail "text/ includes crypto/" text/gbk.cpp '#include "core/crypto/crypto.h"'
  expect fail "windows.h in the core" platform/dpi_scale.cpp '#include <Windows.h>'
  expect fail "a relative include" store/cipher.cpp '#include "../ui/lock.h"'
  expect fail "a folder without a floor" store/cipher.cpp '#include "core/gui/lock.h"'
  [ $rc -eq 0 ] && echo "check-layers self-test: every planted include was caught"
  return $rc
}

if [ "${1:-}" = --self-test ]; then
  self_test
  exit $?
fi
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
check "$root" && echo "check-layers: every include in src/core points down"
