#!/usr/bin/env bash
# The kits the kit tests start, made by the release's own script from the update.exe of a build folder, in
# BUILD/kits: update-kit.exe, carrying SCR.ifx deflated and MSG.dat as it is; the same made again, which must be
# byte for byte the same; one whose SCR.ifx is empty; a signed copy, which osslsigncode must accept; copies whose
# table is otherwise but sound (its entries in the other order; the format's first version); and damaged copies:
# one byte flipped in each carried file, copies cut short inside each file, inside the table and 3 bytes past the
# image, and tables that disagree with what they describe.
# Usage: make_test_kits.sh PROJECT_FOLDER BUILD_FOLDER
set -euo pipefail
project="$1"
kits="$2/kits"
kit_script="$project/scripts/lib/kit.py"
rm -rf "$kits"
mkdir -p "$kits/files"

# Larger than one copy chunk, so that the check needs the whole read; contents no installation holds. SCR.ifx
# repeats itself, so it is deflated; MSG.dat does not, so it is kept as it is.
python3 - "$kits/files" <<'PYTHON'
import hashlib, sys
folder = sys.argv[1]
with open("%s/SCR.ifx" % folder, "wb") as f:
    f.write(b"SCR.ifx from the kit\n" + bytes((i * 7) % 251 for i in range(600 * 1024 + 13)))
noise = b"".join(hashlib.sha256(b"MSG.dat %d" % i).digest() for i in range(20 * 1024 // 32 + 1))
with open("%s/MSG.dat" % folder, "wb") as f:
    f.write(b"MSG.dat from the kit\n" + noise[:20 * 1024 + 5])
PYTHON

"$kit_script" make "$2/update.exe" "$kits/files" "$kits/update-kit.exe"
"$kit_script" make "$2/update.exe" "$kits/files" "$kits/made-again.exe"
cmp "$kits/update-kit.exe" "$kits/made-again.exe" || { echo "the same program and files gave other bytes" >&2; exit 1; }
echo "ok: made twice, byte for byte the same"
# An update file of no bytes.
mkdir "$kits/empty-files"
cp "$kits/files/MSG.dat" "$kits/empty-files/"
: >"$kits/empty-files/SCR.ifx"
"$kit_script" make "$2/update.exe" "$kits/empty-files" "$kits/empty-SCR.ifx.exe"

declare -A offset size method
while read -r name at stored _ how _; do
  offset[$name]=$at
  size[$name]=$stored
  method[$name]=$how
done < <("$kit_script" table "$kits/update-kit.exe")
[ "${method[SCR.ifx]}" = 8 ] && [ "${method[MSG.dat]}" = 0 ] ||
  { echo "the kit should carry SCR.ifx deflated and MSG.dat as it is" >&2; exit 1; }
image_end=$((offset[SCR.ifx] - 24 - 2 * 80))

flip_byte() {  # KIT_OUT OFFSET
  cp "$kits/update-kit.exe" "$1"
  python3 -c 'import sys
with open(sys.argv[1], "r+b") as f:
    f.seek(int(sys.argv[2])); b = f.read(1); f.seek(int(sys.argv[2])); f.write(bytes([b[0] ^ 0xFF]))' "$1" "$2"
}
cut_at() {  # KIT_OUT LENGTH
  head -c "$2" "$kits/update-kit.exe" >"$1"
}
for name in SCR.ifx MSG.dat; do
  flip_byte "$kits/flipped-$name.exe" $((offset[$name] + size[$name] / 2))
  cut_at "$kits/cut-in-$name.exe" $((offset[$name] + size[$name] / 2))
done
cut_at "$kits/cut-in-table.exe" $((image_end + 24 + 80 + 10))
cut_at "$kits/cut-3-past-image.exe" $((image_end + 3))

# Copies whose table is changed: KIT_OUT and what to change, in the terms of kit.py.
change_table() {
  python3 - "$kit_script" "$kits/update-kit.exe" "$1" "$2" <<'PYTHON'
import os, sys
sys.dont_write_bytecode = True  # nothing written beside the release script
sys.path.insert(0, os.path.dirname(sys.argv[1]))
import kit
with open(sys.argv[2], "rb") as f:
    data = bytearray(f.read())
start = kit.image_end(data)
at = [start + kit.HEADER.size + kit.ENTRY.size * i for i in range(2)]
entries = [list(kit.ENTRY.unpack_from(data, a)) for a in at]  # name, offset, stored, size, method, zero, sha256
change = sys.argv[4]
if change == "swap":
    entries.reverse()
elif change == "size-1":
    entries[0][3] -= 1
elif change == "size+1":
    entries[0][3] += 1
elif change == "named-twice":
    entries[1][0] = entries[0][0]
elif change == "other-file":
    entries[1][0] = b"MSG.bak"
elif change == "version-1":
    # The kit as the format's first version wrote it: every file as it is, entries of 64 bytes.
    folder = sys.argv[2].rsplit("/", 1)[0] + "/files"
    contents = [open("%s/%s" % (folder, name), "rb").read() for name in kit.NAMES]
    offset = kit.HEADER.size + 64 * len(contents)
    table = b""
    for name, content in zip(kit.NAMES, contents):
        table += kit.struct.pack("<16sQQ32s", name.encode(), offset, len(content), kit.hashlib.sha256(content).digest())
        offset += len(content)
    padding = -offset % 8
    old = kit.HEADER.pack(kit.MAGIC, 1, 2, offset + padding) + table + b"".join(contents) + b"\0" * padding
    data = data[:start] + old
else:
    raise SystemExit("unknown change " + change)
if change != "version-1":
    for a, entry in zip(at, entries):
        kit.ENTRY.pack_into(data, a, *entry)
with open(sys.argv[3], "wb") as f:
    f.write(data)
PYTHON
}
change_table "$kits/other-order.exe" swap
change_table "$kits/version-1.exe" version-1
change_table "$kits/inflates-past-its-size.exe" size-1
change_table "$kits/ends-before-its-size.exe" size+1
change_table "$kits/names-a-file-twice.exe" named-twice
change_table "$kits/names-another-file.exe" other-file
echo "ok: damaged copies and sound variants made"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
source "$project/tests/test_certificate.sh"
source "$project/scripts/lib/sign.sh"
make_test_certificate "$scratch"
SIGN_PFX="$scratch/publisher.pfx" SIGN_PASSWORD="$TEST_CERTIFICATE_PASSWORD" sign_program "$kits/update-kit.exe" "$kits/signed-update-kit.exe"
osslsigncode verify -CAfile "$scratch/publisher.pem" -in "$kits/signed-update-kit.exe" >/dev/null
echo "ok: signed, and osslsigncode accepts the signature"
cp "$kits/signed-update-kit.exe" "$scratch/tampered.exe"
python3 -c 'import sys
with open(sys.argv[1], "r+b") as f:
    f.seek(int(sys.argv[2])); f.write(b"X")' "$scratch/tampered.exe" "${offset[MSG.dat]}"
if osslsigncode verify -CAfile "$scratch/publisher.pem" -in "$scratch/tampered.exe" >/dev/null 2>&1; then
  echo "the signature does not cover the carried files: a changed byte went unnoticed" >&2
  exit 1
fi
echo "ok: the signature covers the carried files"
