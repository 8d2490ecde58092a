#!/usr/bin/env bash
# A second build of the same sources, in another folder and at another time, gives the released update.exe and
# kit-maker.exe (dist/, which scripts/release writes) byte for byte, so anyone can check that a published program was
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
(cd "$rebuild" && cmake --preset release >/dev/null &&
  cmake --build --preset release --target update kit-maker >/dev/null)

status=0
for program in update.exe kit-maker.exe; do
  released="dist/$program"
  rebuilt="$rebuild/build/release/$program"
  if cmp -s "$released" "$rebuilt"; then
    echo "identical: $program, $(stat -c %s "$released") bytes, sha256 $(sha256sum <"$released" | cut -d' ' -f1)"
  else
    echo "$program: the rebuild differs ($(stat -c %s "$released") and $(stat -c %s "$rebuilt") bytes);" \
      "offset (decimal) and the two bytes (octal):"
    cmp -l "$released" "$rebuilt" | head -40
    status=1
  fi
done
exit "$status"
