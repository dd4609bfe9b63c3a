"""Draws the programs' icon, a receipt coming out of a printer, into an .ico file (16, 32 and 48
pixels, 32-bit with alpha), with nothing but the standard library: the build makes it, so no
artwork is kept in the tree.

Usage: make_icon.py OUT.ico"""

import struct
import sys

CLEAR = (0, 0, 0, 0)
PRINTER = (60, 64, 72, 255)
SLOT = (20, 20, 24, 255)
PAPER = (250, 250, 245, 255)
INK = (150, 150, 160, 255)
RED = (220, 20, 60, 255)  # the receipt's total, in the Polish flag's red


def draw(size):
    """The picture as rows of (r, g, b, a), top row first."""
    u = size / 16.0
    pixels = [[CLEAR] * size for _ in range(size)]

    def box(x0, y0, x1, y1, colour):
        for y in range(max(0, round(y0 * u)), min(size, round(y1 * u))):
            for x in range(max(0, round(x0 * u)), min(size, round(x1 * u))):
                pixels[y][x] = colour

    box(3, 0, 13, 11, PAPER)  # the receipt, above the printer
    for line in (2, 4, 6):
        box(4.5, line, 11.5, line + 0.75, INK)
    box(4.5, 8, 11.5, 9.25, RED)
    box(0, 10, 16, 16, PRINTER)  # the printer, in front of the receipt
    box(2, 10.5, 14, 11.5, SLOT)
    box(12, 13, 14, 14.5, RED)  # its light
    return pixels


def bitmap(size):
    """One image of the icon file: a BITMAPINFOHEADER, the pixels bottom row first (BGRA), and
    the transparency mask (left clear: the alpha channel says it)."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = draw(size)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    return header + colour + bytes(mask_row * size)


def icon(sizes=(16, 32, 48)):
    images = [bitmap(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(icon())
