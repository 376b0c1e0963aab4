#!/usr/bin/env python3
"""Writes the icon group mainico.ico (32 by 32 and 16 by 16 images) and the
PNG images the desktop's icon theme installs, each size drawn by icon_pixels.py.

Run from anywhere: python3 resources/make_icon.py [output folder]
(the folder defaults to resources/, where the written files are kept).
"""
import os
import struct
import sys
import zlib

from icon_pixels import icon_pixels

HERE = os.path.dirname(os.path.abspath(__file__))
ICON_GROUP_SIZES = (32, 16)
THEME_SIZES = (16, 32, 48, 64, 128, 256)


def ico_image(pixels):
    """One icon image as the classic format stores it: a 32-bit bitmap, rows
    bottom-up in blue, green, red, alpha order, then a 1-bit transparency mask."""
    size = len(pixels)
    mask_row_bytes = ((size + 31) // 32) * 4
    colour = bytearray()
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_row_bytes)
        for x, (red, green, blue, alpha) in enumerate(row):
            colour += bytes((blue, green, red, alpha))
            if alpha == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def ico_file(images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = bytearray()
    data = bytearray()
    for size, image in images:
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
        data += image
    return directory + bytes(entries) + bytes(data)


def png_file(pixels):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    size = len(pixels)
    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in pixels)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else HERE
    drawn = {size: icon_pixels(size) for size in THEME_SIZES}
    with open(os.path.join(folder, "mainico.ico"), "wb") as out:
        out.write(ico_file([(size, ico_image(drawn[size])) for size in ICON_GROUP_SIZES]))
    for size in THEME_SIZES:
        with open(os.path.join(folder, f"tessaline-{size}.png"), "wb") as out:
            out.write(png_file(drawn[size]))


if __name__ == "__main__":
    main()
