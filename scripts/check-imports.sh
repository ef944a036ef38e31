#!/usr/bin/env bash
# Fails when Tessaly.exe imports a DLL that the first window does not need. Every DLL imported
# directly is loaded, with the DLLs it imports in turn, before wWinMain runs; the others are loaded
# at their first use (src/win32/app/deferred_dll.cpp).
#   scripts/check-imports.sh PATH/TO/Tessaly.exe
set -euo pipefail
exe="${1:?usage: check-imports.sh Tessaly.exe}"
allowed="KERNEL32 USER32 GDI32 ADVAPI32 COMCTL32 MSVCRT"
objdump=x86_64-w64-mingw32-objdump
command -v "$objdump" >/dev/null || objdump=i686-w64-mingw32-objdump
rc=0
while read -r dll; do
  base="$(echo "${dll%.*}" | tr '[:lower:]' '[:upper:]')"
  if [[ " $allowed " != *" $base "* ]]; then
    echo "check-imports: $exe imports $dll at start-up; load it at its first use instead" >&2
    rc=1
  fi
done < <("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p')
[ $rc -eq 0 ] && echo "check-imports: $exe imports only $allowed"
exit $rc
