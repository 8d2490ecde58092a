#!/usr/bin/env python3
"""Update files as a publisher's look, for scripts/bench: writes FOLDER/MSG.dat, MIB MiB of Japanese text in
Shift-JIS (the Japanese messages of this machine's programs, /usr/share/locale/ja, in lines shuffled anew for each
pass, so that no long stretch repeats), and FOLDER/SCR.ifx, MIB MiB of Windows program files (Wine's own DLLs
and programs, one after another). The same machine gives the same bytes.
With --changed, writes into FOLDER the next version of OLD's files, as a typical update changes them: 1 % of the
text's lines rewritten and 200 lines inserted; 2 % of the program files' 4 KiB pages changed (16 addresses in each) and 64 KiB of them inserted.
Usage: make_corpus.py FOLDER MIB
       make_corpus.py --changed OLD FOLDER"""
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


def changed_text(text, change):
    lines = text.split(b"\n")
    for i in change.sample(range(len(lines)), len(lines) // 100):
        lines[i] = change.choice(lines)[::-1]
    for _ in range(200):
        lines.insert(change.randrange(len(lines)), change.choice(lines))
    return b"\n".join(lines)


def changed_program(data, change):
    """Pages changed as a rebuild changes code, a few addresses in each; what is inserted is code of elsewhere."""
    page = 4096
    data = bytearray(data)
    for i in change.sample(range(len(data) // page), len(data) // page // 50):
        for at in change.sample(range(i * page, (i + 1) * page - 4), 16):
            data[at:at + 4] = change.randbytes(4)
    at, source = change.randrange(len(data)), change.randrange(len(data) - 64 * 1024)
    return bytes(data[:at] + data[source:source + 64 * 1024] + data[at:])


def write_changed(old, folder):
    change = random.Random(1642)
    for name, changed in (("MSG.dat", changed_text), ("SCR.ifx", changed_program)):
        with open(old + "/" + name, "rb") as f:
            data = f.read()
        with open(folder + "/" + name, "wb") as f:
            f.write(changed(data, change))


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--changed":
        write_changed(sys.argv[2], sys.argv[3])
        raise SystemExit(0)
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    folder, size = sys.argv[1], int(sys.argv[2]) * 1024 * 1024
    with open(folder + "/MSG.dat", "wb") as f:
        f.write(japanese_text(size))
    with open(folder + "/SCR.ifx", "wb") as f:
        f.write(windows_programs(size))
