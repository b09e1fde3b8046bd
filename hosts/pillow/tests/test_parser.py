"""ImageFile.Parser fed a file in pieces gives what Image.open and load() give for the whole
file, at every piece size: the same pixels, or the same failure. A file cut short is "image
was incomplete" there, as Pillow's Parser says of its own formats."""
import glob
import io
import os
import random

import pytest
from PIL import Image, ImageFile

from conftest import BW, literal_packets, samples_folder, shared_samples, wpg_file
from wpg_files import pattern

PIECE_SIZES = [1, 2, 3, 7, 64, 333, 1000, 4096, 65536]


def piece_sizes(data):
    """Every piece size, the whole file as one piece, but none below one 4 KiB-th of the file:
    a Parser opens the image again at every piece until it can, which takes a while."""
    return [size for size in PIECE_SIZES if size >= len(data) // 4096] + [len(data)]


TRUNCATED = "truncated row data: the file ends before its last row (result -9)"


def whole(data):
    """(mode, size, palette, pixels) of the whole file loaded, or the OSError's words."""
    try:
        with Image.open(io.BytesIO(data)) as im:
            im.load()
            return im.mode, im.size, im.getpalette(), im.tobytes()
    except OSError as error:
        return str(error)


def expected(data):
    """What a Parser gives for data: what a whole load gives; for a file that ends before its
    rows do, "image was incomplete" (a bitmap record that ends before them may be said
    either way: the module stops once the record ends, which may come before the parser's
    bytes end)."""
    reference = whole(data)
    return ["image was incomplete", TRUNCATED] if reference == TRUNCATED else [reference]


def parsed(data, sizes):
    """The same through a Parser fed pieces of the given sizes in turn (then the last again)."""
    parser = ImageFile.Parser()
    try:
        position, turn = 0, 0
        while position < len(data):
            size = sizes[min(turn, len(sizes) - 1)]
            parser.feed(data[position:position + size])
            position, turn = position + size, turn + 1
        im = parser.close()
        return im.mode, im.size, im.getpalette(), im.tobytes()
    except OSError as error:
        return str(error)


def random_sizes(seed, count=400):
    rng = random.Random(seed)
    return [rng.choice([1, 2, 5, 17, 256, 999]) for _ in range(count)]


def sample_files():
    return sorted(glob.glob(os.path.join(samples_folder(), "*.wpg")))


@pytest.mark.parametrize("path", sample_files(), ids=os.path.basename)
def test_own_samples_in_pieces_of_every_size(path):
    data = open(path, "rb").read()
    reference = whole(data)
    assert not isinstance(reference, str), reference
    for size in piece_sizes(data):
        assert parsed(data, [size]) == reference, size
    assert parsed(data, random_sizes(len(data))) == reference


def test_third_party_wpg2_in_pieces():
    folder = shared_samples("wpg2")
    paths = sorted(glob.glob(os.path.join(folder, "*.wpg")) + glob.glob(os.path.join(folder, "real", "*.WPG")))
    assert paths
    for path in paths:
        data = open(path, "rb").read()
        reference = expected(data)  # a file the module refuses is refused the same in pieces
        for size in piece_sizes(data):
            assert parsed(data, [size]) in reference, (os.path.basename(path), size)
        assert parsed(data, random_sizes(len(data))) in reference, os.path.basename(path)


GOOD = wpg_file(40, 30, 4, pattern(40, 30, 4), [(i * 16, 255 - i * 16, 3) for i in range(16)])


def test_a_cut_file_is_incomplete_and_a_damaged_one_names_its_cause(monkeypatch):
    damaged = wpg_file(16, 4, 1, None, BW, packets=literal_packets(bytes(3)) * 4)
    for flag in (False, True):  # Pillow's Parser takes no partial image, whatever the flag
        monkeypatch.setattr(ImageFile, "LOAD_TRUNCATED_IMAGES", flag)
        for cut in (10, len(GOOD) // 2):
            data = GOOD[:-cut]
            for size in (1, 64, len(data)):
                assert parsed(data, [size]) == "image was incomplete", (cut, size)
        for size in (1, 5, len(damaged)):
            assert parsed(damaged, [size]) == "damaged row data: a row runs past its width (result 0)"


def test_a_file_cut_in_its_header_cannot_be_parsed():
    assert parsed(GOOD[:20], [1]) == "cannot parse this image"


def test_an_abandoned_parser_leaves_nothing_behind():
    """Its module call waits for bytes that never come, until the parser is collected."""
    import gc
    import threading

    from test_errors import nothing_left_in_the_kernel
    parser = ImageFile.Parser()
    parser.feed(GOOD[:len(GOOD) // 2])
    assert parser.image is not None
    del parser
    gc.collect()
    for thread in threading.enumerate():
        if thread.name == "pillow_wpg":
            thread.join(timeout=10)
    assert not any(t.name == "pillow_wpg" for t in threading.enumerate())
    assert nothing_left_in_the_kernel()
