#!/usr/bin/env python3
"""The update kit: update.exe carrying SCR.ifx and MSG.dat after its image, each deflated where that makes it
smaller, with a table of their names, sizes, storage and SHA-256, which the program reads from its own file
(src/update/kit_format.h states the format). Needs only Python 3's own library, on any system.
  kit.py make PROGRAM FOLDER OUT   writes OUT: PROGRAM (unsigned, carrying nothing) with FOLDER's two files
  kit.py table KIT                 prints, per carried file: name, offset in KIT, stored size, installed size,
                                   method (0 as it is, 8 deflated), SHA-256; of format version 1 or 2
The same program and files give the same bytes."""
import hashlib
import struct
import sys
import zlib

MAGIC = b"UPDKIT\r\n"
FORMAT_VERSION = 2
NAMES = ["SCR.ifx", "MSG.dat"]
HEADER = struct.Struct("<8sIIQ")
ENTRY = struct.Struct("<16sQQQII32s")
ENTRY_VERSION_1 = struct.Struct("<16sQQ32s")
STORED, DEFLATED = 0, 8


def image_end(image: bytes) -> int:
    """Where the last section ends in the file: what follows is appended."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        raise SystemExit("not a Windows program")
    sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    table = pe + 24 + optional_size
    return max(sum(struct.unpack_from("<II", image, table + 40 * i + 16)[::-1]) for i in range(sections))


def deflate(content: bytes) -> bytes:
    """The smaller zlib stream of zlib's strongest level with its two largest hash tables: which wins depends on
    the content."""
    streams = []
    for mem_level in (8, 9):
        compressor = zlib.compressobj(9, zlib.DEFLATED, 15, mem_level)
        streams.append(compressor.compress(content) + compressor.flush())
    return min(streams, key=len)


def stored(content: bytes):
    """How content is stored in the kit: deflated where that is smaller, else as it is."""
    deflated = deflate(content)
    return (deflated, DEFLATED) if len(deflated) < len(content) else (content, STORED)


def make(program, folder, out):
    with open(program, "rb") as f:
        image = f.read()
    if image_end(image) != len(image):
        raise SystemExit("%s already carries something, or is signed: give the plain program" % program)
    offset = HEADER.size + ENTRY.size * len(NAMES)
    table = b""
    data = b""
    for name in NAMES:
        with open("%s/%s" % (folder, name), "rb") as f:
            content = f.read()
        kept, method = stored(content)
        table += ENTRY.pack(name.encode("ascii"), offset, len(kept), len(content), method, 0,
                            hashlib.sha256(content).digest())
        data += kept
        offset += len(kept)
    padding = -offset % 8  # a signature that follows starts on a multiple of 8 with no padding of its own
    kit = HEADER.pack(MAGIC, FORMAT_VERSION, len(NAMES), offset + padding) + table + data + b"\0" * padding
    with open(out, "wb") as f:
        f.write(image + kit)


def table(kit_path):
    with open(kit_path, "rb") as f:
        kit = f.read()
    start = image_end(kit)
    if len(kit) < start + HEADER.size:
        raise SystemExit("%s carries nothing, or is cut short" % kit_path)
    magic, version, count, _ = HEADER.unpack_from(kit, start)
    if magic != MAGIC:
        raise SystemExit("%s carries nothing" % kit_path)
    entry = {1: ENTRY_VERSION_1, 2: ENTRY}.get(version)
    if entry is None:
        raise SystemExit("%s is a kit of format version %d, which this script does not read" % (kit_path, version))
    if start + HEADER.size + entry.size * count > len(kit):
        raise SystemExit("%s says it carries %d files, more than its table can hold" % (kit_path, count))
    for i in range(count):
        fields = entry.unpack_from(kit, start + HEADER.size + entry.size * i)
        if version == 1:  # every file as it is
            name, offset, size, digest = fields
            stored_size, method = size, STORED
        else:
            name, offset, stored_size, size, method, _, digest = fields
        print(name.rstrip(b"\0").decode("ascii", "replace"), start + offset, stored_size, size, method, digest.hex())


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "make":
        make(*sys.argv[2:])
    elif len(sys.argv) == 3 and sys.argv[1] == "table":
        table(sys.argv[2])
    else:
        raise SystemExit(__doc__)
