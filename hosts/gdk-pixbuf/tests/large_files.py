"""WPG files for the loader's size tests (stdlib only, over tests/support/wpg_files.py):
flat images of any size in a few hundred bytes, an image of uniform blocks, and a WordPerfect
document, which shares the WPG signature.

    python3 large_files.py DIR    writes the files the size tests read
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "support"))
import wpg_files  # noqa: E402

RUN, REPEAT_ROW = 0x80, 0x00  # packet codes: a run of up to 127 bytes; the row again, 1 to 256 times


def flat(width, height, depth, value=0x5A):
    """width x height at depth, every byte of every row value: one row of runs, then repeats."""
    stride = (width * depth + 7) // 8
    packets = bytearray()
    for left in range(stride, 0, -127):
        packets += bytes([RUN | min(left, 127), value])
    for left in range(height - 1, 0, -256):
        packets += bytes([REPEAT_ROW, min(left, 256) - 1])
    colors = [(i * 255 // ((1 << depth) - 1), 64, 255 - i * 255 // ((1 << depth) - 1)) for i in range(1 << depth)]
    return wpg_files.wpg_file(width, height, depth, None, colors, packets=bytes(packets))


def blocks(columns, rows, width, height):
    """columns x rows blocks of width x height pixels, each of one color of its own."""
    colors = [(c * 2, 255 - c * 2, (c * 37) % 256) for c in range(columns * rows)]
    image = [bytes((y // height) * columns + x // width for x in range(columns * width)) for y in range(rows * height)]
    return wpg_files.wpg_file(columns * width, rows * height, 8, image, colors)


def files():
    document = bytearray(wpg_files.HEADER)
    document[9] = 0x0A  # a WordPerfect document, not graphics
    return {
        "bomb1.wpg": flat(65535, 65535, 1),
        "bomb8.wpg": flat(65535, 65535, 8),
        "over20000.wpg": flat(20000, 20000, 4),
        "big16384.wpg": flat(16384, 16384, 8),
        "blocks8.wpg": blocks(10, 6, 4, 3),
        "letter.wpd": bytes(document) + struct.pack("<4H", 1, 2, 3, 4) * 8,
    }


if __name__ == "__main__":
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, data in files().items():
        with open(os.path.join(sys.argv[1], name), "wb") as out:
            out.write(data)
