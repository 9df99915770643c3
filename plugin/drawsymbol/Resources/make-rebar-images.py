#!/usr/bin/env python3
"""Draws the eight 13 x 13 rebar grade symbols (a diameter sign with the grade letter beside it)
as 24-bit bitmaps (committed; run again only to change them). Needs nothing beyond Python."""
import struct

SIZE = 13
INK = (0, 0, 0)
PAPER = (255, 255, 255)

# 5 x 7 letters, one string per row, "#" inked.
LETTERS = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "C": [".####", "#....", "#....", "#....", "#....", "#....", ".####"],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "G": [".####", "#....", "#....", "#.###", "#...#", "#...#", ".###."],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
}


def inked(letter, x, y):
    # The diameter sign: a ring of radius 3 round (3.5, 6.5) crossed by a slash.
    dx, dy = x - 3.5, y - 6.5
    if 2.2 <= (dx * dx + dy * dy) ** 0.5 <= 3.4:
        return True
    if 0 <= x <= 7 and abs((12 - y) - x * 1.5 - 0.5) < 0.9 and 1 <= y <= 12:
        return True
    # The letter stands at the right, columns 8 to 12, rows 3 to 9.
    lx, ly = x - 8, y - 3
    if 0 <= lx < 5 and 0 <= ly < 7:
        return LETTERS[letter][ly][lx] == "#"
    return False


def bmp(name, letter):
    row_bytes = (SIZE * 3 + 3) // 4 * 4
    pixels = b""
    for y in range(SIZE - 1, -1, -1):  # bottom-up rows
        row = b"".join(bytes(reversed(INK if inked(letter, x, y) else PAPER)) for x in range(SIZE))
        pixels += row + b"\0" * (row_bytes - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(name, "wb") as f:
        f.write(header + info + pixels)


for letter in "ABCDGLNY":
    bmp("SDIA%s.bmp" % letter, letter)
