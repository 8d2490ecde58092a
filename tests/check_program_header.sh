#!/usr/bin/env bash
# update.exe as users get it: a GUI program of the build's width, hardened (ASLR with the relocation table
# it needs, DEP, and on 64-bit ASLR over the whole address space), on 32-bit large-address-aware (4 GiB under
# 64-bit Windows), without symbols or a link time, that
# imports only DLLs Windows always loads from its own folder.
# Usage: check_program_header.sh PROGRAM 32|64
set -euo pipefail
program="$1"
bits="$2"
header=$(x86_64-w64-mingw32-objdump -p "$program")
status=0
expect() {  # a pattern the header must hold, and what it means
  if grep -Eq "$1" <<<"$header"; then echo "ok: $2"; else echo "missing: $2"; status=1; fi
}
if [ "$bits" = 32 ]; then expect 'Magic[[:space:]]+010b' "a 32-bit program"; else expect 'Magic[[:space:]]+020b' "a 64-bit program"; fi
expect 'Subsystem[[:space:]]+00000002' "a GUI program"
expect '^[[:space:]]+DYNAMIC_BASE$' "ASLR"
expect 'Base Relocation Directory \[\.reloc\]' "a relocation table"
expect '^[[:space:]]+NX_COMPAT$' "DEP"
[ "$bits" = 64 ] && expect '^[[:space:]]+HIGH_ENTROPY_VA$' "high-entropy ASLR"
[ "$bits" = 32 ] && expect '^[[:space:]]+large address aware$' "the whole address space of WoW64 (large-address-aware)"
expect '^Time/Date[[:space:]]+Thu Jan  1 00:00:00 1970$' "no link time"
if x86_64-w64-mingw32-objdump -t "$program" | grep -q '^\['; then
  echo "not stripped: it carries a symbol table"
  status=1
else
  echo "ok: no symbol table"
fi
while read -r dll; do
  case "${dll,,}" in
    kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|msvcrt.dll|ntdll.dll) echo "ok: imports $dll" ;;
    *) echo "imports $dll, which Windows may load from the program's folder"; status=1 ;;
  esac
done < <(sed -n 's/.*DLL Name: //p' <<<"$header")
exit $status
