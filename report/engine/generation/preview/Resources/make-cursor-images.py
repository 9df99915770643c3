#!/usr/bin/env python3
"""Draws the preview's cursor pictures: a magnifying glass with a plus (zoom in) and with a minus
(zoom out). Committed; run again only to change them. Needs nothing beyond Python."""
import struct
import zlib

SIZE = 32


def png(name, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(SIZE)) for y in range(SIZE))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(name, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


def glass(plus):
    cx, cy, r = 13.0, 13.0, 9.0

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        d = ((px - cx) ** 2 + (py - cy) ** 2) ** 0.5
        # The handle: a thick stroke from the rim towards the lower right corner.
        along = (px - cx + py - cy) / 2 ** 0.5
        across = abs(px - cx - (py - cy)) / 2 ** 0.5
        if r + 1 <= along <= 29 - cx / 2 and across <= 2.2:
            return (60, 40, 20, 255)
        if r - 1.5 <= d <= r + 1:
            return (30, 30, 30, 255)
        if d < r - 1.5:
            sign = abs(py - cy) <= 1.2 and abs(px - cx) <= 5
            if plus:
                sign = sign or (abs(px - cx) <= 1.2 and abs(py - cy) <= 5)
            return (20, 20, 20, 255) if sign else (235, 245, 255, 200)
        return (0, 0, 0, 0)

    return pixel


png("magnify.png", glass(True))
png("shrink.png", glass(False))
