#!/usr/bin/env bash
# The kits the kit tests start, made by the release's own script from the update.exe of a build folder, in
# BUILD/kits: update-kit.exe; the same made again, which must be byte for byte the same; a signed copy, which
# osslsigncode must accept; and damaged copies: one byte flipped in each carried file, and copies cut short
# inside each file and inside the table.
# Usage: make_test_kits.sh PROJECT_FOLDER BUILD_FOLDER
set -euo pipefail
project="$1"
kits="$2/kits"
kit_script="$project/scripts/lib/kit.py"
rm -rf "$kits"
mkdir -p "$kits/files"

# Larger than one copy chunk, so that the check needs the whole read; contents no installation holds.
python3 - "$kits/files" <<'PYTHON'
import sys
for name, size, step in (("SCR.ifx", 600 * 1024 + 13, 7), ("MSG.dat", 20 * 1024 + 5, 11)):
    with open("%s/%s" % (sys.argv[1], name), "wb") as f:
        f.write(b"%s from the kit\n" % name.encode() + bytes((i * step) % 251 for i in range(size)))
PYTHON

"$kit_script" make "$2/update.exe" "$kits/files" "$kits/update-kit.exe"
"$kit_script" make "$2/update.exe" "$kits/files" "$kits/made-again.exe"
cmp "$kits/update-kit.exe" "$kits/made-again.exe" || { echo "the same program and files gave other bytes" >&2; exit 1; }
echo "ok: made twice, byte for byte the same"

declare -A offset size
while read -r name at bytes _; do
  offset[$name]=$at
  size[$name]=$bytes
done < <("$kit_script" table "$kits/update-kit.exe")
image_end=$((offset[SCR.ifx] - 24 - 2 * 64))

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
  flip_byte "$kits/flipped-$name.exe" $((offset[$name] + size[$name] - 3))
  cut_at "$kits/cut-in-$name.exe" $((offset[$name] + size[$name] / 2))
done
cut_at "$kits/cut-in-table.exe" $((image_end + 24 + 64 + 10))
echo "ok: damaged copies made"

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
