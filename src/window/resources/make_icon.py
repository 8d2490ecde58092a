#!/usr/bin/env python3
"""Draws mainicon.ico: one 32 x 32, 256-colour image of a plain window (frame, title bar, client area)."""
import struct

SIZE = 32
PALETTE = [(0, 0, 0), (128, 128, 128), (0, 0, 128), (255, 255, 255), (192, 192, 192)]
TRANSPARENT, FRAME, TITLE, CLIENT, FACE = None, 1, 2, 3, 4


def pixel(x, y):
    """Colour index at (x, y), y counted from the top; None where the icon is transparent."""
    left, top, right, bottom = 2, 4, 29, 27
    if not (left <= x <= right and top <= y <= bottom):
        return TRANSPARENT
    if x in (left, right) or y in (top, bottom):
        return FRAME
    if y <= top + 5:
        close_box = right - 6 <= x <= right - 2 and top + 1 <= y <= top + 4
        return FACE if close_box else TITLE
    return CLIENT


def main():
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE) + bytes(4 * (256 - len(PALETTE)))
    rows = [[pixel(x, y) for x in range(SIZE)] for y in reversed(range(SIZE))]  # bottom-up
    colours = b"".join(bytes(0 if p is None else p for p in row) for row in rows)
    mask = b""
    for row in rows:
        bits = 0
        for x, p in enumerate(row):
            if p is None:
                bits |= 1 << (SIZE - 1 - x)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 8, 0, len(colours) + len(mask), 0, 0, 256, 0)
    image = header + palette + colours + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 8, len(image), 6 + 16)
    with open("mainicon.ico", "wb") as out:
        out.write(directory + image)


if __name__ == "__main__":
    main()
