#!/usr/bin/env bash
# Two builds of the same sources, in two folders and at two times, give the same update.exe byte for byte,
# so anyone can check that a published program was built from the sources it names.
# Usage: check_reproducible.sh SOURCE_FOLDER PRESET
set -euo pipefail
source_folder="$1"
preset="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

build_in() {
  mkdir -p "$1"
  tar -C "$source_folder" --exclude=./build --exclude=./dist --exclude=./.git -cf - . | tar -C "$1" -xf -
  (cd "$1" && cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" --target update >/dev/null)
}
build_in "$scratch/first"
sleep 2
build_in "$scratch/second build, elsewhere"

first="$scratch/first/build/$preset/update.exe"
second="$scratch/second build, elsewhere/build/$preset/update.exe"
if cmp -s "$first" "$second"; then
  echo "identical: $(stat -c %s "$first") bytes, sha256 $(sha256sum <"$first" | cut -d' ' -f1)"
  exit 0
fi
echo "the two builds differ ($(stat -c %s "$first") and $(stat -c %s "$second") bytes); offset (decimal) and the two bytes (octal):"
cmp -l "$first" "$second" | head -40
exit 1
