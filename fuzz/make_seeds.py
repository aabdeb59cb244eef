#!/usr/bin/env python3
"""Writes the seed files of the archive, palette and font corpora.

The files are built here from the formats' descriptions alone, so that the
seeds do not depend on the code they feed:

  tile archive  16-byte header (version 1, tile count word, first, last),
                then n widths and n heights (16-bit signed), n attribute
                words (32-bit), then each tile's pixels column by column;
  palette.dm1   256 entries of 6-bit red, green, blue, then 32 rows of 256
                shade indices (row 0 brightest);
  tables.dm1    6400 bytes: tables the game uses, and the 1024-byte font of
                128 glyphs of 8 rows at byte 5376.

  several archives  the names tiles000.art on and moves between their
                tiles, as fuzz_archives.cpp reads them.

Run from anywhere: python3 fuzz/make_seeds.py
"""

import math
import os
import struct

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def write(kind, name, data):
    folder = os.path.join(CORPUS, kind)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(data))


def tile(width, height, seed, attribute=0):
    """A tile whose neighbouring pixels all differ, column by column."""
    columns = bytearray()
    for x in range(width):
        for y in range(height):
            columns.append((seed + 7 * x + 31 * y) % 256)
    return (width, height, attribute, bytes(columns))


def archive(first, tiles, tile_count_word=1, trailing=b""):
    last = first + len(tiles) - 1
    out = bytearray(struct.pack("<iiii", 1, tile_count_word, first, last))
    out += b"".join(struct.pack("<h", t[0]) for t in tiles)
    out += b"".join(struct.pack("<h", t[1]) for t in tiles)
    out += b"".join(struct.pack("<I", t[2]) for t in tiles)
    out += b"".join(t[3] for t in tiles)
    return out + trailing


def archives():
    empty = (0, 0, 0, b"")
    # Sizes of every kind: empty tiles between full ones, 0 by 5 and 5 by 0
    # (no pixels but a size), 1 by 1, animation attribute words and the pay
    # mark (bit 31).
    write("archive", "mixed", archive(0, [
        tile(3, 5, 1, 0x80000047), empty, tile(4, 2, 100, 0x0102FF05),
        (0, 5, 0x11, b""), (5, 0, 0, b""), tile(1, 1, 50), tile(9, 7, 3, 0x00030104),
        empty, tile(16, 12, 9, 0x8000FF00), tile(2, 11, 77), empty, tile(6, 6, 200),
    ], tile_count_word=12))
    # A second archive's range, as tiles256.art would hold it.
    write("archive", "second_range",
          archive(256, [tile(8 + i % 3, 16, i * 13, i) for i in range(16)],
                  tile_count_word=272))
    # One tile of 40 by 30 with a transparent border.
    big = bytearray(tile(40, 30, 5)[3])
    for x in range(40):
        for y in range(30):
            if x in (0, 39) or y in (0, 29):
                big[x * 30 + y] = 255
    write("archive", "bordered", archive(0, [(40, 30, 0, bytes(big)), empty, empty]))
    # The last tile numbers, with bytes after the pixel area.
    write("archive", "last_tiles_trailing",
          archive(6140, [tile(3, 3, 4), empty, tile(2, 7, 8), tile(5, 1, 90)],
                  tile_count_word=4096, trailing=b"kept after the pixel area"))


def archive_set(names, moves):
    """Input of the several-archives harness: the names tiles000.art on,
    each ("file", bytes), ("nothing",), ("directory",) or ("link",) to the
    one before; then moves ("goto", tile), ("next",), ("previous",),
    ("tile32",) or ("browse", zoom, pages, enter): the browser opened at that
    zoom, that many pages down, left with Enter or Esc."""
    kinds = {"file": 0, "nothing": 1, "directory": 2, "link": 3}
    out = bytearray([len(names)])
    for name in names:
        out.append(kinds[name[0]])
        if name[0] == "file":
            assert len(name[1]) < 65536
            out += struct.pack("<H", len(name[1])) + name[1]
    operations = {"goto": 0, "next": 1, "previous": 2, "tile32": 3, "browse": 4}
    for move in moves:
        out.append(operations[move[0]])
        if move[0] == "browse":
            _, zoom, pages, enter = move
            # The smallest number with that zoom (the number mod 3), pages
            # (bits 2 to 4) and Enter (bit 5).
            value = next(v for v in range(64) if v % 3 == zoom and (v >> 2) % 8 == pages
                         and bool(v & 0x20) == enter)
            out += struct.pack("<H", value)
        else:
            out += struct.pack("<H", move[1] if len(move) > 1 else 0)
    return out


def archive_sets():
    empty = (0, 0, 0, b"")
    zero = archive(0, [tile(3, 2, 1), empty, tile(2, 4, 9), empty])
    one = archive(4, [tile(5, 1, 20), tile(1, 1, 30), empty, empty, empty, tile(4, 4, 40)])
    two = archive(10, [tile(2, 2, 60), empty, tile(3, 3, 70)])
    walk = [("tile32",), ("next",), ("goto", 5), ("tile32",), ("goto", 11), ("tile32",),
            ("previous",), ("goto", 13), ("tile32",), ("goto", 0)]
    write("archives", "neighbours",
          archive_set([("file", zero), ("file", one), ("file", two)], walk))
    # Archives after a gap: a name missing, a directory, a link.
    late = archive(256, [tile(6, 3, 11)] + [empty] * 255)
    write("archives", "after_missing",
          archive_set([("nothing",), ("file", late)], [("goto", 256), ("tile32",), ("goto", 3)]))
    write("archives", "after_directory",
          archive_set([("directory",), ("file", late)], [("goto", 256), ("tile32",)]))
    write("archives", "second_missing",
          archive_set([("file", zero), ("nothing",), ("file", archive(8, [tile(2, 2, 3)]))],
                      [("goto", 4), ("tile32",), ("goto", 8), ("tile32",), ("goto", 1)]))
    write("archives", "linked",
          archive_set([("file", zero), ("link",), ("file", two)], [("goto", 4), ("tile32",)]))
    # Bytes after the pixel areas, kept through moves between the archives.
    write("archives", "trailing",
          archive_set([("file", zero + b"after zero"), ("file", one + b"\xff" * 300)],
                      [("tile32",), ("goto", 9), ("tile32",), ("goto", 1), ("tile32",)]))
    # Ranges that overlap, leave a hole, or run backwards.
    write("archives", "overlap",
          archive_set([("file", zero), ("file", archive(2, [tile(1, 1, 5)] * 4)),
                       ("file", archive(20, [tile(2, 1, 6)]))],
                      [("goto", 2), ("tile32",), ("goto", 20), ("tile32",)]))
    # An archive whose tables call for more pixels than the pool holds.
    huge = bytearray(struct.pack("<iiii", 1, 1, 4, 9))
    huge += struct.pack("<6h", 1024, 1024, 1024, 1024, 1024, 1024)
    huge += struct.pack("<6h", 512, 512, 512, 512, 512, 512) + bytes(24) + bytes(1000)
    write("archives", "beyond_the_pool",
          archive_set([("file", zero), ("file", bytes(huge))],
                      [("tile32",), ("goto", 5), ("next",), ("goto", 2)]))
    # The browser's grid from tile 20 on at zoom 2 passes through the end of
    # archive 0 (tiles 20 and 21 of its 22), reading only those two tiles,
    # whole or, where the file was cut short, as far as it goes.
    ending = archive(0, [tile(60, 50, i) for i in range(20)] + [tile(10, 10, 20), tile(10, 10, 21)])
    after = archive(22, [empty] * 23 + [tile(7, 5, 45)] + [empty] * 255)
    browse = [("goto", 45), ("tile32",), ("browse", 2, 0, False), ("browse", 2, 0, True),
              ("browse", 1, 1, True), ("goto", 21), ("browse", 0, 0, False)]
    write("archives", "browsed",
          archive_set([("file", ending), ("file", after)], browse))
    write("archives", "browsed_cut_short",
          archive_set([("file", ending[:-150]), ("file", after)], browse))
    # Appended archives, and one jump to the last tile.
    write("archives", "appended",
          archive_set([("file", zero)],
                      [("goto", 4), ("tile32",), ("goto", 8), ("tile32",), ("goto", 6143),
                       ("tile32",), ("previous",)]))


def shade_table(palette):
    table = bytearray()
    for s in range(32):
        for c in range(256):
            r, g, b = (component * (31 - s) // 32 for component in palette[c])
            best = min(range(256), key=lambda i: (palette[i][0] - r) ** 2 +
                       (palette[i][1] - g) ** 2 + (palette[i][2] - b) ** 2)
            table.append(best)
    return table


def palettes():
    # Eight ramps of 32 shades, each towards its own hue.
    hues = [(63, 0, 0), (0, 63, 0), (0, 0, 63), (63, 63, 0), (63, 0, 63), (0, 63, 63),
            (63, 40, 20), (50, 50, 50)]
    palette = []
    for hue in hues:
        for s in range(32):
            palette.append(tuple(component * (s + 1) // 32 for component in hue))
    rgb = bytearray(component for entry in palette for component in entry)
    full = rgb + shade_table(palette)
    write("palette", "ramps", full)
    write("palette", "trailing", full + b"bytes after the shade table")
    write("palette", "cut_short", full[:1000])


def fonts():
    tables = bytearray()
    # Sine and arctangent tables before the font, as the game's file holds.
    for i in range(2688):
        tables += struct.pack("<h", int(round(16384 * math.sin(2 * math.pi * i / 2688))))
    assert len(tables) == 5376
    for code in range(128):
        for row in range(8):
            tables.append((code * 29 + row * 71) % 256 if 32 < code < 127 else 0)
    assert len(tables) == 6400
    write("font", "tables", tables)
    write("font", "cut_inside_font", tables[:5376 + 300])


if __name__ == "__main__":
    archives()
    archive_sets()
    palettes()
    fonts()
