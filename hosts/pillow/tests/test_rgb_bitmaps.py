"""Bitmaps of 24 bits per pixel, which the modules do not read: Image.open gives them as RGB at
their own pixels and resolution, decoded by the drawing library, as `wpg decode` and
GraphicsMagick give them; cut short, one clear OSError."""
import io
import shutil
import subprocess

import pytest
from PIL import Image

import pillow_wpg
from conftest import shared_samples

HEADER = bytes.fromhex("FF575043 10000000 01 16 02 00 00000000")
# Start: 96 units an inch, 16-bit coordinates, viewport and page 4 x 3; the bitmap object over
# the page at 96 x 96 dpi.
START = bytes.fromhex("04 01 00 17 6000 6000 00 0000 0000 0400 0300 0000 0000 0400 0300 0000")
PLACED = bytes.fromhex("04 1B 00 0E 0000 0000 0000 0400 0300 6000 6000")
END = bytes.fromhex("04 02 00 00")
# 4 x 3 in runs of 3-byte elements: a run of four, a literal of four, the row above once more.
CODES = bytes.fromhex("7D 03 83 102030 03 010203 040506 070809 0A0B0C FE 00")
ROWS = bytes.fromhex("102030" * 4) + bytes(range(1, 13)) * 2


def rgb_file(codes=CODES, width=4, height=3):
    data = width.to_bytes(2, "little") + height.to_bytes(2, "little") + bytes([8, 1]) + codes
    return HEADER + START + PLACED + bytes([0x04, 0x0E, 0x00, len(data)]) + data + END


def test_opens_as_rgb_at_its_pixels():
    for opened in (Image.open(io.BytesIO(rgb_file())), pillow_wpg.open_bitmap(io.BytesIO(rgb_file()))):
        with opened as im:
            assert (im.format, im.mode, im.size, im.info["dpi"]) == ("WPG", "RGB", (4, 3), (96, 96))
            assert (im.info["wpg_kind"], im.info["wpg_depth"]) == ("raster", 24)
            assert im.tobytes() == ROWS


def test_damage_is_one_clear_error():
    cases = [(rgb_file()[:-10], "its bitmap data record is missing or cut short"),
             (rgb_file(CODES[:6]), "its row data runs out")]
    for data, words in cases:
        with pytest.raises(OSError, match=words):
            Image.open(io.BytesIO(data)).load()


def test_screenshot_is_graphicsmagick_pixels():
    path = shared_samples("producers") + "/screenshot_24bit.wpg"
    if shutil.which("gm") is None:
        pytest.skip("gm is not installed")
    expected = Image.open(io.BytesIO(subprocess.run(["gm", "convert", path, "ppm:-"], check=True,
                                                    capture_output=True).stdout))
    with Image.open(path) as im:
        assert (im.mode, im.size, im.info["dpi"]) == ("RGB", (762, 718), (95, 95))
        assert im.tobytes() == expected.tobytes()
