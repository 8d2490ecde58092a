#!/usr/bin/env bash
# The shipped program is a 32-bit GUI program that imports only DLLs Windows always loads from its own folder.
set -euo pipefail
program="$1"
header=$(i686-w64-mingw32-objdump -p "$program")
grep -q 'Magic[[:space:]]*010b' <<<"$header" || { echo "not a 32-bit program: $program"; exit 1; }
grep -q 'Subsystem[[:space:]]*00000002' <<<"$header" || { echo "not a GUI program"; exit 1; }
status=0
while read -r dll; do
  case "${dll,,}" in
    kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|msvcrt.dll) echo "ok: $dll" ;;
    *) echo "imports $dll, which Windows may load from the program's folder"; status=1 ;;
  esac
done < <(sed -n 's/.*DLL Name: //p' <<<"$header")
exit $status
