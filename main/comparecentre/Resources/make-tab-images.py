#!/usr/bin/env python3
"""Draws the plain images of the comparison tab and the tab strip (committed; run again only to
change them). Needs nothing beyond Python."""
import struct
import zlib


def png(name, width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(name, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 255)

# The title strip's separator and the end button's background with its border.
png("title_thread.png", 1, 24, lambda x, y: (204, 204, 204, 255))
png("end-compare-background.png", 70, 24,
    lambda x, y: (204, 204, 204, 255) if x in (0, 69) or y in (0, 23) else WHITE)


def tab_icon(colour):
    # A coloured square with two white columns of different heights.
    def pixel(x, y):
        if x in (0, 15) and y in (0, 15):
            return CLEAR
        if (4 <= x <= 6 and 7 <= y <= 12) or (9 <= x <= 11 and 3 <= y <= 12):
            return WHITE
        return colour
    return pixel


png("tab_tb_01.png", 16, 16, tab_icon((60, 157, 246, 255)))
png("tab_tb_02.png", 16, 16, tab_icon((8, 159, 129, 255)))
png("tab_tb_03.png", 16, 16, tab_icon((255, 147, 20, 255)))
png("tab_close.png", 10, 10, lambda x, y: (153, 153, 153, 255) if x == y or x + y == 9 else CLEAR)
