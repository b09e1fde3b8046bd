"""Writes the bundled sample drawings, samples/drawings/*.wpg: small WPG 1 vector pictures of
our own (rectangles, polygons, ellipses, lines in a color map of their own), 1200 units an
inch with y up, so the demo shows a drawing beside the bitmaps. Run from the project root:

    python3 scripts/make_sample_drawings.py samples/drawings
"""
import os
import struct
import sys

HEADER = bytes.fromhex("FF575043 10000000 0116 0100 00000000")
INCH = 1200


def record(kind, payload):
    n = len(payload)
    length = bytes([n]) if n < 0xFF else b"\xff" + struct.pack("<H", n)
    return bytes([kind]) + length + payload


def start(width, height):
    return record(0x0F, struct.pack("<BBHH", 1, 0, width, height))


def color_map(colors):
    return record(0x0E, struct.pack("<HH", 0, len(colors)) + bytes(v for c in colors for v in c))


def fill(index, style=1):
    return record(0x01, bytes([style, index]))


def pen(index, width=12, style=1):
    return record(0x02, struct.pack("<BBH", style, index, width))


def rectangle(x, y, w, h):
    return record(0x07, struct.pack("<4h", x, y, w, h))


def polygon(points):
    return record(0x08, struct.pack("<H", len(points)) + b"".join(struct.pack("<2h", *p) for p in points))


def polyline(points):
    return record(0x06, struct.pack("<H", len(points)) + b"".join(struct.pack("<2h", *p) for p in points))


def ellipse(cx, cy, rx, ry):
    return record(0x09, struct.pack("<4h4H", cx, cy, rx, ry, 0, 0, 360, 0))


def drawing(width, height, colors, records):
    return HEADER + start(width, height) + color_map(colors) + b"".join(records) + record(0x10, b"")


# Palette indices of the drawings below.
BLACK, WHITE, SKY, SUN, GRASS, WALL, ROOF, DOOR, RED = range(9)
COLORS = [(0, 0, 0), (255, 255, 255), (135, 190, 235), (250, 205, 40), (70, 150, 60),
          (230, 215, 180), (170, 60, 40), (110, 70, 40), (210, 30, 40)]


def landscape():
    """A sun over green hills under a blue sky, 3 x 2 inches."""
    w, h = 3 * INCH, 2 * INCH
    return drawing(w, h, COLORS, [
        pen(BLACK, 0, 0), fill(SKY), rectangle(0, 0, w, h),
        fill(SUN), pen(SUN, 24), ellipse(2400, 1750, 250, 250),
        fill(GRASS), pen(BLACK, 12),
        polygon([(0, 0), (0, 900), (600, 1200), (1300, 800), (2100, 1100), (3600, 600), (3600, 0)]),
    ])


def house():
    """A house with a red roof, a door and two windows, 2 x 2 inches."""
    return drawing(2 * INCH, 2 * INCH, COLORS, [
        pen(BLACK, 16), fill(WALL), rectangle(400, 200, 1600, 1100),
        fill(ROOF), polygon([(300, 1300), (1200, 2150), (2100, 1300)]),
        fill(DOOR), rectangle(1050, 200, 300, 600),
        fill(SKY), rectangle(550, 750, 350, 300), rectangle(1550, 750, 350, 300),
        pen(GRASS, 40), polyline([(0, 200), (2400, 200)]),
    ])


def target():
    """Rings of red and white around a black centre, 1.5 inches square."""
    side = 1800
    rings = []
    for i, r in enumerate(range(850, 0, -170)):
        rings += [fill(RED if i % 2 == 0 else WHITE), ellipse(side // 2, side // 2, r, r)]
    return drawing(side, side, COLORS, [pen(BLACK, 10)] + rings + [fill(BLACK), ellipse(side // 2, side // 2, 60, 60)])


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "samples/drawings"
    for name, make in (("landscape", landscape), ("house", house), ("target", target)):
        with open(os.path.join(folder, name + ".wpg"), "wb") as out:
            out.write(make())


if __name__ == "__main__":
    main()
