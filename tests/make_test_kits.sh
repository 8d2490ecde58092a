#!/usr/bin/env bash
# The kits the kit tests start, made by the kit maker for this machine (build/kit-maker, as the release makes
# them) from the update.exe of a build folder, in BUILD/kits: update-kit.exe, carrying SCR.ifx as a Zstandard
# frame and MSG.dat as it is; the same made again, and made by the build's own kit-maker.exe under Wine, which
# must both be byte for byte the same; one whose SCR.ifx is empty; a signed copy, which osslsigncode must accept;
# one whose table lists the files in the other order; and damaged copies: one byte flipped in each carried file,
# copies cut short inside each file, inside the table and 3 bytes past the image, and tables that disagree with
# what they describe; the maker's check of each.
# Usage: make_test_kits.sh PROJECT_FOLDER BUILD_FOLDER
set -euo pipefail
project="$1"
kits="$2/kits"
maker="$project/build/kit-maker/kit-maker"
rm -rf "$kits"
mkdir -p "$kits/files"

# Larger than one copy chunk, so that the check needs the whole read; contents no installation holds. SCR.ifx
# repeats itself, so it is compressed; MSG.dat does not, so it is kept as it is.
python3 - "$kits/files" <<'PYTHON'
import hashlib, sys
folder = sys.argv[1]
with open("%s/SCR.ifx" % folder, "wb") as f:
    f.write(b"SCR.ifx from the kit\n" + bytes((i * 7) % 251 for i in range(600 * 1024 + 13)))
noise = b"".join(hashlib.sha256(b"MSG.dat %d" % i).digest() for i in range(20 * 1024 // 32 + 1))
with open("%s/MSG.dat" % folder, "wb") as f:
    f.write(b"MSG.dat from the kit\n" + noise[:20 * 1024 + 5])
PYTHON

"$maker" make "$2/update.exe" "$kits/files" "$kits/update-kit.exe" >"$kits/update-kit.lines"
"$maker" make "$2/update.exe" "$kits/files" "$kits/made-again.exe" >/dev/null
cmp "$kits/update-kit.exe" "$kits/made-again.exe" || { echo "the same program and files gave other bytes" >&2; exit 1; }
(cd "$kits" && wine "$2/kit-maker.exe" make ../update.exe files made-on-windows.exe)
cmp "$kits/update-kit.exe" "$kits/made-on-windows.exe" ||
  { echo "the kit maker for Windows wrote other bytes than the one for Linux" >&2; exit 1; }
echo "ok: made twice, and on Windows, byte for byte the same"

# A patch kit of the same files from two earlier versions (BUILD/kits/earlier-1 and earlier-2, for the kit tests
# to install it over), on one thread and on four, and on Windows: the same bytes. The maker's lines, one per patch.
python3 - "$kits" <<'PYTHON'
import os, sys
kits = sys.argv[1]
for version, at in (("earlier-1", 1000), ("earlier-2", 9000)):
    os.mkdir("%s/%s" % (kits, version))
    for name in ("SCR.ifx", "MSG.dat"):
        with open("%s/files/%s" % (kits, name), "rb") as f:
            data = f.read()
        with open("%s/%s/%s" % (kits, version, name), "wb") as f:
            f.write(data[:at] + b"what %s held" % version.encode() + data[at + 64:])
PYTHON
earlier=(earlier-1 earlier-2)
(cd "$kits" && "$maker" patch --threads=1 ../update.exe files "${earlier[@]}" patch-kit.exe >patch-kit.lines)
(cd "$kits" && "$maker" patch --threads=4 ../update.exe files "${earlier[@]}" patch-kit-4.exe >/dev/null)
(cd "$kits" && wine "$2/kit-maker.exe" patch --threads=4 ../update.exe files "${earlier[@]}" patch-on-windows.exe \
  </dev/null >/dev/null)
for other in patch-kit-4.exe patch-on-windows.exe; do
  cmp "$kits/patch-kit.exe" "$kits/$other" || { echo "$other holds other bytes than patch-kit.exe" >&2; exit 1; }
done
line='[0-9]+ bytes in [0-9]+, [0-9]+\.[0-9]{2} %, [0-9]+\.[0-9] s'
grep -Eqx "SCR.ifx from base 1: $line" "$kits/patch-kit.lines" && grep -Eqx "MSG.dat from base 2: $line" \
  "$kits/patch-kit.lines" && [ "$(wc -l <"$kits/patch-kit.lines")" = 4 ] ||
  { cat "$kits/patch-kit.lines" >&2; echo "the maker's lines are not one per patch" >&2; exit 1; }
grep -Eqx "SCR.ifx: $line" "$kits/update-kit.lines" && grep -Eqx "MSG.dat: $line" "$kits/update-kit.lines" &&
  [ "$(wc -l <"$kits/update-kit.lines")" = 2 ] ||
  { cat "$kits/update-kit.lines" >&2; echo "the maker's make did not print a line per file" >&2; exit 1; }
# On a console, each line shows its percent first.
console="$(cd "$kits" && script -qec "$maker patch ../update.exe files earlier-1 console.exe" /dev/null)"
[[ "$console" == *$'\rSCR.ifx from base 1: 0 %'*$'\rSCR.ifx from base 1: '[0-9]*' bytes in '* ]] ||
  { echo "no percent on a console: $console" >&2; exit 1; }
# Files of several of Zstandard's jobs: on one thread and on four, the same bytes, from both makers.
mkdir "$kits/large"
python3 -c 'import hashlib, sys
block = b"".join(hashlib.sha256(b"%d" % i).digest() for i in range(4096))
open(sys.argv[1] + "/SCR.ifx", "wb").write(block * 560)
open(sys.argv[1] + "/MSG.dat", "wb").write(block[:1000])' "$kits/large"
(cd "$kits" && "$maker" make --threads=1 ../update.exe large large-1.exe >/dev/null &&
  wine "$2/kit-maker.exe" make --threads=4 ../update.exe large large-4.exe </dev/null >/dev/null)
cmp "$kits/large-1.exe" "$kits/large-4.exe" || { echo "4 threads on Windows wrote other bytes than 1" >&2; exit 1; }
rm -r "$kits/large" "$kits/large-1.exe" "$kits/large-4.exe"
# A patch of several of Zstandard's jobs: only one over 16 MiB splits (a job is at least its overlap with long
# matches), so this one is 24 MiB, against a base with a stretch changed every 2 MiB. On one thread and on four,
# the same bytes (jobs sized by the thread count would give others).
mkdir "$kits/large-patch" "$kits/large-base"
python3 -c 'import hashlib, sys
block = b"".join(hashlib.sha256(b"%d" % i).digest() for i in range(4096))
content = block * 192
base = bytearray(content)
for at in range(0, len(base), 2 << 20):
    base[at:at + 64] = b"x" * 64
for folder, scr, msg in ((sys.argv[1], content, block[:1000]), (sys.argv[2], base, block[:900])):
    open(folder + "/SCR.ifx", "wb").write(scr)
    open(folder + "/MSG.dat", "wb").write(msg)' "$kits/large-patch" "$kits/large-base"
(cd "$kits" && "$maker" patch --threads=1 ../update.exe large-patch large-base large-patch-1.exe >/dev/null &&
  "$maker" patch --threads=4 ../update.exe large-patch large-base large-patch-4.exe >/dev/null)
cmp "$kits/large-patch-1.exe" "$kits/large-patch-4.exe" ||
  { echo "a patch of several jobs on 4 threads holds other bytes than on 1" >&2; exit 1; }
rm -r "$kits/large-patch" "$kits/large-base" "$kits/large-patch-1.exe" "$kits/large-patch-4.exe"
echo "ok: a patch kit made on one thread and on four, and on Windows, byte for byte the same, with a line per patch"
# An update file of no bytes.
mkdir "$kits/empty-files"
cp "$kits/files/MSG.dat" "$kits/empty-files/"
: >"$kits/empty-files/SCR.ifx"
"$maker" make "$2/update.exe" "$kits/empty-files" "$kits/empty-SCR.ifx.exe"

declare -A offset size method
while read -r name at stored _ how _; do
  offset[$name]=$at
  size[$name]=$stored
  method[$name]=$how
done < <("$maker" table "$kits/update-kit.exe")
[ "${method[SCR.ifx]}" = 93 ] && [ "${method[MSG.dat]}" = 0 ] ||
  { echo "the kit should carry SCR.ifx as a Zstandard frame and MSG.dat as it is" >&2; exit 1; }
image_end=$((offset[SCR.ifx] - 24 - 2 * 120))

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
cut_at "$kits/cut-in-table.exe" $((image_end + 24 + 120 + 10))
cut_at "$kits/cut-3-past-image.exe" $((image_end + 3))

# Copies whose table is changed: KIT_OUT and what to change.
change_table() {
  python3 - "$kits/update-kit.exe" "$image_end" "$1" "$2" <<'PYTHON'
import struct, sys
HEADER = struct.Struct("<8sIIQ")  # magic, version, number of entries, length
ENTRY = struct.Struct("<16sQQQII32sQ32s")  # name, offset, sizes stored and installed, method, zero, SHA-256, base
with open(sys.argv[1], "rb") as f:
    data = bytearray(f.read())
start = int(sys.argv[2])
at = [start + HEADER.size + ENTRY.size * i for i in range(2)]
entries = [list(ENTRY.unpack_from(data, a)) for a in at]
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
else:
    raise SystemExit("unknown change " + change)
for a, entry in zip(at, entries):
    ENTRY.pack_into(data, a, *entry)
with open(sys.argv[3], "wb") as f:
    f.write(data)
PYTHON
}
change_table "$kits/other-order.exe" swap
change_table "$kits/decodes-past-its-size.exe" size-1
change_table "$kits/ends-before-its-size.exe" size+1
change_table "$kits/names-a-file-twice.exe" named-twice
change_table "$kits/names-another-file.exe" other-file
echo "ok: damaged copies and sound variants made"

# The maker's check passes the sound kits and refuses each damaged one as the program does, naming the file the
# program names: the kit itself, or one of its files. Under Wine too, with the maker for Windows.
checked() {  # MAKER... KIT NAMED: refused, naming NAMED; NAMED "sound": passed, the same as the folder's files
  local named="${*: -1}" kit="${*: -2:1}" maker_command=("${@:1:$#-2}") output status=0
  output="$(cd "$kits" && "${maker_command[@]}" check "$kit" files 2>&1 </dev/null)" || status=$?
  output="${output//$'\r'/}"  # the maker for Windows ends its lines as Windows does
  if [ "$named" = sound ]; then
    [ $status -eq 0 ] || { echo "the maker's check refused $kit: $output" >&2; exit 1; }
  else
    [ $status -eq 1 ] && [[ "$output" == *"refuses it as damaged, naming $named" ]] ||
      { echo "the maker's check of $kit ended with $status, not naming $named: $output" >&2; exit 1; }
  fi
}
while read -r kit named; do
  checked "$maker" "$kit" "$named"
  checked wine "$2/kit-maker.exe" "$kit" "$named"
done <<'KITS'
update-kit.exe sound
other-order.exe sound
flipped-SCR.ifx.exe SCR.ifx
flipped-MSG.dat.exe MSG.dat
cut-in-SCR.ifx.exe SCR.ifx
cut-in-MSG.dat.exe MSG.dat
cut-in-table.exe cut-in-table.exe
cut-3-past-image.exe cut-3-past-image.exe
decodes-past-its-size.exe SCR.ifx
ends-before-its-size.exe SCR.ifx
names-a-file-twice.exe names-a-file-twice.exe
names-another-file.exe names-another-file.exe
KITS
# table refuses a kit whose table the program refuses, with check's sentence, never printing that table.
code=0
table="$("$maker" table "$kits/cut-in-SCR.ifx.exe" 2>&1)" || code=$?
if [ "$code" != 1 ] || [ "$table" != "$("$maker" check "$kits/cut-in-SCR.ifx.exe" 2>&1)" ]; then
  echo "the maker's table did not refuse a damaged kit as check does: $table" >&2
  exit 1
fi
# table reads no content: a kit damaged only past its table is printed as the sound kit is.
[ "$("$maker" table "$kits/flipped-SCR.ifx.exe")" = "$("$maker" table "$kits/update-kit.exe")" ] ||
  { echo "the maker's table read what flipped-SCR.ifx.exe carries" >&2; exit 1; }
echo "ok: the makers' checks pass the sound kits and refuse the damaged ones, naming what the program names"

# The SHA-256 the maker writes, against sha256sum, on both sides of where the length needs a second last block.
mkdir "$kits/sizes"
for size in 0 1 55 56 63 64 65 119 120 1000; do
  head -c "$size" /dev/urandom >"$kits/sizes/SCR.ifx"
  head -c "$((size + 7))" /dev/urandom >"$kits/sizes/MSG.dat"
  "$maker" make "$2/update.exe" "$kits/sizes" "$kits/sizes/kit.exe"
  [ "$("$maker" table "$kits/sizes/kit.exe" | cut -d' ' -f6 | tr '\n' ' ')" = \
    "$(cd "$kits/sizes" && sha256sum SCR.ifx MSG.dat | cut -d' ' -f1 | tr '\n' ' ')" ] ||
    { echo "the kit's SHA-256 of $size and $((size + 7)) bytes is not sha256sum's" >&2; exit 1; }
done
rm -r "$kits/sizes"
echo "ok: the table's SHA-256 is sha256sum's"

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

# Runs the maker where it must refuse: it ends with 1, as the README says, not with a crash or another code.
exits_1() {
  local code=0
  "$@" || code=$?
  [ "$code" = 1 ] || { echo "expected the maker to exit 1, it exited $code: ${*:2}" >&2; exit 1; }
}

# What the maker refuses to make a kit of, in a sentence that says why.
refuses() {  # PROGRAM REASON
  exits_1 "$maker" make "$1" "$kits/files" "$scratch/refused.exe" 2>"$scratch/refusal"
  grep -q "$2" "$scratch/refusal" || { cat "$scratch/refusal" >&2; echo "not refused as '$2'" >&2; exit 1; }
}
refuses "$kits/update-kit.exe" "update-kit.exe already carries something after its image"
refuses "$kits/signed-update-kit.exe" "signed-update-kit.exe is signed"
refuses "$kits/files/SCR.ifx" "SCR.ifx is not a Windows program"
echo "ok: a carrying, a signed and a non-program refused"

# A patch kit checked against its earlier versions; without them it cannot be, and the maker says so. An earlier
# folder that holds the new files themselves gives nothing to patch from.
(cd "$kits" && "$maker" check patch-kit.exe files earlier-1 earlier-2 >"$scratch/checked") ||
  { echo "the maker's check refused the patch kit" >&2; exit 1; }
[ "$(grep -c ', as the table says, the same as files/' "$scratch/checked")" = 4 ] ||
  { cat "$scratch/checked" >&2; echo "the check did not check each patch" >&2; exit 1; }
(cd "$kits" && exits_1 "$maker" check patch-kit.exe files earlier-2 2>"$scratch/refusal")
grep -q "SCR.ifx: its patch from a base of .* cannot be checked: none of the earlier folders given holds it" \
  "$scratch/refusal" || { cat "$scratch/refusal" >&2; exit 1; }
(cd "$kits" && exits_1 "$maker" patch ../update.exe files earlier-1 files "$scratch/refused.exe" 2>"$scratch/refusal")
grep -qx "kit-maker: files holds the same files as files: there is nothing to patch from it" "$scratch/refusal" ||
  { cat "$scratch/refusal" >&2; exit 1; }
echo "ok: a patch kit checked against its earlier versions, and refused without them; nothing to patch refused"
