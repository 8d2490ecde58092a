#!/usr/bin/env python3
"""Update files as a publisher's look, for scripts/bench: writes FOLDER/MSG.dat, MIB MiB of Japanese text in
Shift-JIS (the Japanese messages of this machine's programs, /usr/share/locale/ja, in lines shuffled anew for each
pass, so that no long stretch repeats), and FOLDER/SCR.ifx, MIB MiB of Windows program files (Wine's own DLLs
and programs, one after another). The same machine gives the same bytes.
Usage: make_corpus.py FOLDER MIB"""
import glob
import random
import struct
import sys


def mo_messages(path):
    """The translated texts of a gettext catalogue."""
    with open(path, "rb") as f:
        data = f.read()
    order = "<" if struct.unpack_from("<I", data)[0] == 0x950412DE else ">"
    count, _, translations = struct.unpack_from(order + "III", data, 8)
    for i in range(count):
        length, offset = struct.unpack_from(order + "II", data, translations + 8 * i)
        yield data[offset:offset + length].decode("utf-8", "ignore")


def japanese_text(size):
    lines = [line for path in sorted(glob.glob("/usr/share/locale/ja/LC_MESSAGES/*.mo"))
             for message in mo_messages(path) for line in message.split("\n") if line.strip()]
    if sum(len(line) for line in lines) < 100_000:
        raise SystemExit("too little Japanese text under /usr/share/locale/ja for a corpus")
    shuffle = random.Random(932)
    text = bytearray()
    while len(text) < size:
        shuffle.shuffle(lines)
        text += "\n".join(lines).encode("cp932", "ignore")
    return bytes(text[:size])


def windows_programs(size):
    paths = sorted(glob.glob("/usr/lib/*/wine/*-windows/*.dll") + glob.glob("/usr/lib/*/wine/*-windows/*.exe"))
    data = bytearray()
    for path in paths:
        with open(path, "rb") as f:
            data += f.read()
        if len(data) >= size:
            return bytes(data[:size])
    raise SystemExit("too few Windows program files under /usr/lib/*/wine for a corpus")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    folder, size = sys.argv[1], int(sys.argv[2]) * 1024 * 1024
    with open(folder + "/MSG.dat", "wb") as f:
        f.write(japanese_text(size))
    with open(folder + "/SCR.ifx", "wb") as f:
        f.write(windows_programs(size))
