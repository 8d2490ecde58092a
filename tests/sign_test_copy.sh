#!/usr/bin/env bash
# Signs update.exe of a build folder as scripts/release does, into signed/update.exe beside it, for the
# test that starts the signed program.
# Usage: sign_test_copy.sh PROJECT_FOLDER BUILD_FOLDER
set -euo pipefail
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
source "$1/tests/test_certificate.sh"
source "$1/scripts/lib/sign.sh"
make_test_certificate "$scratch"
mkdir -p "$2/signed"
SIGN_PFX="$scratch/publisher.pfx" SIGN_PASSWORD="$TEST_CERTIFICATE_PASSWORD" sign_program "$2/update.exe" "$2/signed/update.exe"
osslsigncode verify -CAfile "$scratch/publisher.pem" -in "$2/signed/update.exe" >/dev/null
