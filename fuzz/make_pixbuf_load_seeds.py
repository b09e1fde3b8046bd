#!/usr/bin/env python3
"""Writes the pixbuf_load seeds: the samples and the load and wpg2_load seeds' files (their
11 bytes of load choices taken off), each with a tail of the pixbuf_load target's own.
    fuzz/make_pixbuf_load_seeds.py fuzz/corpus/pixbuf_load"""
import os
import sys

LOAD_CHOICES = 11  # the load targets' tail (fuzz/seed_files.h LoadTail)
CHUNKS = [1, 2, 3, 5, 7, 16, 17, 64, 255, 256, 1000, 1024, 4095, 4096, 9000, 65536]


def tail(way, width, height, cut, cut_at, chunks):
    """The target's choices in the order it reads them from the end."""
    read = [way, width & 0xFF, width >> 8, height & 0xFF, height >> 8, 1 if cut else 0,
            cut_at & 0xFF, cut_at >> 8] + [CHUNKS.index(c) for c in chunks]
    return bytes(reversed(read))


# (name, way, width, height, cut, cut_at, chunks): no size, set first, from the signal, enlarged, cut short.
VARIANTS = [
    ("whole", 0, 0, 0, False, 0, [4096, 4096, 4096, 4096]),
    ("set32", 1, 31, 31, False, 0, [1, 7, 256, 1000]),
    ("third", 2, 2, 1, False, 0, [16, 17, 64, 255]),
    ("grown", 3, 0, 0, False, 0, [1024, 3, 9000, 5]),
    ("cut", 0, 0, 0, True, 700, [2, 5, 4095, 65536]),
]


def main(out):
    os.makedirs(out, exist_ok=True)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    files = []
    for name in sorted(os.listdir(os.path.join(root, "samples"))):
        with open(os.path.join(root, "samples", name), "rb") as f:
            files.append(("sample_" + os.path.splitext(name)[0], f.read(), VARIANTS))
    for target in ("load", "wpg2_load"):
        folder = os.path.join(root, "fuzz", "corpus", target)
        for i, name in enumerate(sorted(os.listdir(folder))):
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()[:-LOAD_CHOICES]
            files.append((target + "_" + name, data, [VARIANTS[i % len(VARIANTS)]]))
    for stem, data, variants in files:
        for variant in variants:
            with open(os.path.join(out, stem + "_" + variant[0]), "wb") as f:
                f.write(data + tail(*variant[1:]))


if __name__ == "__main__":
    main(sys.argv[1])
