#!/usr/bin/env bash
# A second build of the same sources, in another folder and at another time, gives the released update.exe
# (dist/, which scripts/release writes) byte for byte, so anyone can check that a published program was
# built from the sources it names.
# Usage: check_reproducible.sh PROJECT_FOLDER
set -euo pipefail
cd "$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

scripts/release >/dev/null
sleep 1
rebuild="$scratch/another build, elsewhere"
mkdir -p "$rebuild"
tar --exclude=./build --exclude=./dist --exclude=./.git -cf - . | tar -C "$rebuild" -xf -
(cd "$rebuild" && cmake --preset release >/dev/null && cmake --build --preset release --target update >/dev/null)

released=dist/update.exe
rebuilt="$rebuild/build/release/update.exe"
if cmp -s "$released" "$rebuilt"; then
  echo "identical: $(stat -c %s "$released") bytes, sha256 $(sha256sum <"$released" | cut -d' ' -f1)"
  exit 0
fi
echo "the rebuild differs ($(stat -c %s "$released") and $(stat -c %s "$rebuilt") bytes); offset (decimal) and the two bytes (octal):"
cmp -l "$released" "$rebuilt" | head -40
exit 1
