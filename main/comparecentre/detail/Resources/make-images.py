#!/usr/bin/env python3
# Draws the detail charts' plain images (committed; run again only to change them). Standard
# library only: each picture is a few filled shapes written as an RGBA PNG.
import os
import struct
import zlib


def png(path, width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


CLEAR = (0, 0, 0, 0)
BLUE = (60, 157, 246, 255)
GREY = (204, 204, 204, 255)
WHITE = (255, 255, 255, 255)


def arrow(colour, right):
    # A filled triangle pointing left or right in a 15 x 15 square.
    def pixel(x, y):
        reach = 7 - abs(y - 7)
        inside = 3 <= x <= 11 and ((x - 3) <= reach if right else (11 - x) <= reach)
        return colour if inside else CLEAR
    return pixel


def node(colour):
    # A 10 x 9 dot.
    def pixel(x, y):
        return colour if (x - 4.5) ** 2 + (y - 4) ** 2 <= 16 else CLEAR
    return pixel


def track(x, y):
    # The switch's rounded blue track, 51 x 25.
    r = 12
    cx = min(max(x, r), 50 - r)
    return BLUE if (x - cx) ** 2 + (y - 12) ** 2 <= r * r else CLEAR


def knob(x, y):
    return WHITE if (x - 9.5) ** 2 + (y - 9.5) ** 2 <= 90 else CLEAR


def guide(frame):
    # A guide picture: a dark veil with a light frame where the chart is explained.
    def pixel(x, y):
        left, top, right, bottom = frame
        edge = (left <= x <= right and y in (top, bottom)) or (top <= y <= bottom and x in (left, right))
        return WHITE if edge else (0, 0, 0, 160)
    return pixel


os.chdir(os.path.dirname(os.path.abspath(__file__)))
png("chart_left.png", 15, 15, arrow(BLUE, False))
png("chart_right.png", 15, 15, arrow(BLUE, True))
png("disablechart_left.png", 15, 15, arrow(GREY, False))
png("disablechart_right.png", 15, 15, arrow(GREY, True))
png("compareUnSelectNode.png", 10, 9, node(GREY))
png("compareSelectNode.png", 10, 9, node(BLUE))
png("switch_back.png", 51, 25, track)
png("switch_button.png", 20, 20, knob)
