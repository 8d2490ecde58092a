#!/usr/bin/env bash
# scripts/release --kit with a publisher's certificate (a throwaway self-signed one): the program, the kit maker
# and the kit it writes carry a valid SHA-256 Authenticode signature of that certificate over the whole file, and
# SHA256SUMS matches them, and without the signature it is the unsigned program. Without a certificate it
# says, in one line, that the program is unsigned.
# Usage: check_release_signing.sh PROJECT_FOLDER
set -euo pipefail
cd "$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
source "$1/tests/test_certificate.sh"
make_test_certificate "$scratch"

mkdir "$scratch/kit-files"
printf 'SCR.ifx of the kit\n' >"$scratch/kit-files/SCR.ifx"
printf 'MSG.dat of the kit\n' >"$scratch/kit-files/MSG.dat"
# osslsigncode, seen through a stand-in that writes down each command line it is given: the password must be on none.
mkdir "$scratch/seen"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\nexec %s "$@"\n' "$scratch/command-lines.txt" \
  "$(command -v osslsigncode)" >"$scratch/seen/osslsigncode"
chmod +x "$scratch/seen/osslsigncode"
PATH="$scratch/seen:$PATH" SIGN_PFX="$scratch/publisher.pfx" SIGN_PASSWORD="$TEST_CERTIFICATE_PASSWORD" \
  scripts/release --kit "$scratch/kit-files" >"$scratch/signed.txt"
cat "$scratch/signed.txt"
[ -s "$scratch/command-lines.txt" ] || { echo "osslsigncode was not seen signing"; exit 1; }
if grep -qF -- "$TEST_CERTIFICATE_PASSWORD" "$scratch/command-lines.txt"; then
  echo "the signing password was on osslsigncode's command line"
  exit 1
fi
grep -q '^release: signed with' "$scratch/signed.txt" || { echo "not reported as signed"; exit 1; }
(cd dist && sha256sum -c SHA256SUMS)
for file in update-kit.exe kit-maker.exe; do
  grep -q " $file\$" dist/SHA256SUMS || { echo "no checksum of $file"; exit 1; }
  osslsigncode verify -CAfile "$scratch/publisher.pem" -in "dist/$file" >/dev/null 2>&1 ||
    { echo "the signature of $file does not verify"; exit 1; }
done

osslsigncode verify -CAfile "$scratch/publisher.pem" -in dist/update.exe >"$scratch/verify.txt" 2>&1 ||
  { cat "$scratch/verify.txt"; echo "the signature does not verify"; exit 1; }
grep -q 'Message digest algorithm *: SHA256' "$scratch/verify.txt" || { cat "$scratch/verify.txt"; echo "not SHA-256"; exit 1; }
grep -q 'Subject: /CN=Updater Test Publisher' "$scratch/verify.txt" || { cat "$scratch/verify.txt"; echo "not our certificate"; exit 1; }

cp dist/update.exe "$scratch/signed.exe"

# One byte of the program changed: the signature no longer holds.
cp dist/update.exe "$scratch/tampered.exe"
printf '\x90' | dd of="$scratch/tampered.exe" bs=1 seek=4096 conv=notrunc status=none
if osslsigncode verify -CAfile "$scratch/publisher.pem" -in "$scratch/tampered.exe" >/dev/null 2>&1; then
  echo "a changed program still verifies: the signature does not cover the file"
  exit 1
fi

scripts/release >"$scratch/unsigned.txt"
cat "$scratch/unsigned.txt"
[ "$(grep -c 'unsigned' "$scratch/unsigned.txt")" = 1 ] || { echo "no one-line note that it is unsigned"; exit 1; }
osslsigncode verify -in dist/update.exe >/dev/null 2>&1 && { echo "the unsigned program has a signature"; exit 1; }

# How a user checks a signed download against the sources (README): without its signature, it is the
# unsigned program byte for byte.
osslsigncode remove-signature -in "$scratch/signed.exe" -out "$scratch/signature-removed.exe" >/dev/null
cmp "$scratch/signature-removed.exe" dist/update.exe || { echo "the signed program is not the unsigned one plus a signature"; exit 1; }
echo "signed, verified, and unsigned without a certificate"
