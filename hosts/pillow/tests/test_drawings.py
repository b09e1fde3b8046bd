"""Drawings through Pillow: every shared drawing (../shared/samples/drawings and the pages of
../shared/samples/wpg2/real) against `wpg decode --width W --height H` at the Pillow size, byte
for byte (the same library renders both); renders at other resolutions, drafts and thumbnails
asked at their own size; Parser pieces and cut files; the placed bitmap through open_bitmap;
saving; and seeded mutants of the drawings, which must fail cleanly or render."""
import concurrent.futures
import glob
import io
import os
import subprocess
import sys

import pytest
from PIL import Image, ImageFile, UnidentifiedImageError

import pillow_wpg
from pillow_wpg import _drawing
from conftest import shared_samples


def shared_drawings():
    found = []
    for folder in (("drawings",), ("wpg2", "real")):
        found += sorted(glob.glob(os.path.join(shared_samples(*folder), "*.WPG")))
    return [path for path in found if Image.open(path).info["wpg_kind"] == "drawing"]


@pytest.fixture
def wpg_decode_png(tmp_path):
    """The RGBA image `wpg decode FILE -o x.png` gives with the options given."""
    tool = os.environ.get("WPG_TOOL")
    if not tool or not os.path.exists(tool):
        pytest.skip("no wpg tool (WPG_TOOL) to compare with")

    def decode(path, *options):
        out = tmp_path / "decoded.png"
        subprocess.run([tool, "decode", str(path), *options, "-o", str(out)], check=True,
                       capture_output=True)
        with Image.open(out) as png:
            return png.convert("RGBA")

    return decode


@pytest.fixture
def renders(monkeypatch):
    """The (width, height) of every render asked of the drawing library."""
    asked = []
    render = _drawing.Drawing.render

    def counted(self, width, height):
        asked.append((width, height))
        return render(self, width, height)

    monkeypatch.setattr(_drawing.Drawing, "render", counted)
    return asked


def test_every_shared_drawing_as_wpg_decode(wpg_decode_png):
    drawings = shared_drawings()
    assert len(drawings) >= 50
    for path in drawings:
        with Image.open(path) as im:
            assert (im.format, im.mode, im.info["dpi"]) == ("WPG", "RGBA", (96, 96)), path
            expected = wpg_decode_png(path, "--width", str(im.width), "--height", str(im.height))
            assert expected.size == im.size, path
            assert im.tobytes() == expected.tobytes(), path


def test_nominal_size_is_the_page_at_96_dpi():
    path = shared_drawings()[0]
    with Image.open(path) as im:
        width, height = im.info["wpg_page_inches"]
        assert im.size == (round(width * 96), round(height * 96))
        assert im.info["wpg_kind"] == "drawing"


def test_load_at_another_dpi(wpg_decode_png, renders):
    path = shared_drawings()[0]
    with Image.open(path) as im:
        nominal = im.size
        im.load(dpi=48)
        assert im.info["dpi"] == (48, 48)
        assert renders == [im.size]
        assert abs(im.width - nominal[0] / 2) <= 1 and abs(im.height - nominal[1] / 2) <= 1
        assert im.tobytes() == wpg_decode_png(path, "--dpi", "48").tobytes()
    with Image.open(path) as im:
        im.load(dpi=(96, 48))  # each axis at its own resolution
        assert im.size == (nominal[0], max(1, round(im.info["wpg_page_inches"][1] * 48)))
        assert im.info["dpi"] == (96, 48)
    with Image.open(path) as im:
        with pytest.raises(ValueError):
            im.load(dpi=0)


@pytest.mark.parametrize("reducing_gap", [2.0, None, 3.0])
def test_thumbnail_rendered_at_its_own_size(wpg_decode_png, renders, reducing_gap):
    for path in shared_drawings()[::10]:
        renders.clear()
        with Image.open(path) as im:
            im.thumbnail((128, 128), reducing_gap=reducing_gap)
            assert max(im.size) == 128 and renders == [im.size], path
            expected = wpg_decode_png(path, "--width", str(im.width), "--height", str(im.height))
            assert im.tobytes() == expected.tobytes(), path


def test_draft_sets_the_render_size(renders):
    path = shared_drawings()[0]
    with Image.open(path) as im:
        width, height = im.size
        assert im.draft("RGBA", (2 * width, 2 * height)) is None  # never larger
        mode, box = im.draft("L", (width // 4, height))
        assert mode == "RGBA" and im.size == box[2:] and im.width == width // 4
        im.load()
        assert renders == [im.size] and im.mode == "RGBA"
        assert im.draft("RGBA", (10, 10)) is None  # once loaded, as Pillow says


def test_threads_render_the_same_pixels():
    path = shared_drawings()[-1]
    with Image.open(path) as im:
        expected = im.tobytes()

    def render(_):
        with Image.open(path) as im:
            return im.tobytes()

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        assert all(pixels == expected for pixels in pool.map(render, range(8)))


def test_parser_pieces_give_the_same_page():
    path = shared_drawings()[0]
    data = open(path, "rb").read()
    with Image.open(path) as im:
        expected = (im.size, im.tobytes())
    for piece in (1, 7, 4096, len(data)):
        parser = ImageFile.Parser()
        for start in range(0, len(data), piece):
            parser.feed(data[start:start + piece])
        got = parser.close()
        assert (got.size, got.tobytes()) == expected, piece


@pytest.mark.parametrize("truncated_images", [False, True])
def test_cut_drawing_renders_what_the_reader_kept(wpg_decode_png, tmp_path, truncated_images, monkeypatch):
    monkeypatch.setattr(ImageFile, "LOAD_TRUNCATED_IMAGES", truncated_images)
    path = max(shared_drawings(), key=os.path.getsize)
    cut = tmp_path / "cut.wpg"
    cut.write_bytes(open(path, "rb").read()[:os.path.getsize(path) // 2])
    with Image.open(cut) as im:
        assert im.info["wpg_warnings"]  # the reader says where it cut
        expected = wpg_decode_png(cut, "--width", str(im.width), "--height", str(im.height))
        assert im.tobytes() == expected.tobytes()
        with Image.open(path) as whole:
            assert im.tobytes() != whole.tobytes()
    parser = ImageFile.Parser()
    for start in range(0, len(cut.read_bytes()), 4096):
        parser.feed(cut.read_bytes()[start:start + 4096])
    assert parser.close().tobytes() == expected.tobytes()


def test_placed_bitmap_through_open_bitmap(wpg_decode_png):
    pages = [path for path in shared_drawings() if Image.open(path).info["wpg_bitmaps"]]
    assert pages
    for path in pages[:4]:
        with Image.open(path) as page:
            assert page.mode == "RGBA"
        expected = wpg_decode_png(path, "--bitmap").convert("RGB")
        with pillow_wpg.open_bitmap(path) as bitmap:
            assert bitmap.info["wpg_kind"] == "raster"
            assert bitmap.convert("RGB").tobytes() == expected.tobytes()
        with open(path, "rb") as file, pillow_wpg.open_bitmap(file) as bitmap:
            assert bitmap.convert("RGB").tobytes() == expected.tobytes()


def test_open_bitmap_without_a_bitmap_is_unidentified():
    plain = next(path for path in shared_drawings() if not Image.open(path).info["wpg_bitmaps"])
    with pytest.raises(UnidentifiedImageError):
        pillow_wpg.open_bitmap(plain)


def test_raster_files_stay_rasters():
    with Image.open(os.path.join(os.environ.get("WPG_SAMPLES", ""), "poster4.wpg")) as im:
        assert (im.mode, im.info["wpg_kind"]) == ("P", "raster")


def test_saving_a_drawing_stays_raster_only(tmp_path):
    with Image.open(shared_drawings()[0]) as im:
        with pytest.raises(OSError, match="cannot write mode RGBA"):
            im.save(tmp_path / "page.wpg")
        im.save(tmp_path / "page.png")
        with Image.open(tmp_path / "page.png") as png:
            assert png.tobytes() == im.tobytes()


MUTANTS = """
import random, sys, pillow_wpg
from PIL import Image, UnidentifiedImageError
import io
paths = sys.argv[1:]
rng = random.Random(24)
counts = {"rendered": 0, "refused": 0}
for round in range(300):
    data = bytearray(open(paths[round % len(paths)], "rb").read())
    kind = rng.randrange(4)
    if kind == 0:
        data = data[:rng.randrange(len(data))]
    for _ in range(rng.randrange(1, 12)):
        at = rng.randrange(len(data)) if data else 0
        if kind == 1 and data:
            data[at] = rng.randrange(256)
        elif kind == 2:
            data[at:at] = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 9)))
        elif kind == 3 and data:
            del data[at:at + rng.randrange(1, 64)]
    try:
        with Image.open(io.BytesIO(bytes(data))) as im:
            im.load()
        counts["rendered"] += 1
    except (OSError, SyntaxError, UnidentifiedImageError, Image.DecompressionBombError):
        counts["refused"] += 1
print(counts)
"""


def test_mutants_render_or_fail_cleanly():
    # A mutant's page may be huge: the pixel limit turns those into clean refusals, quickly.
    environment = dict(os.environ, WPG_MAX_PIXELS=str(4 << 20))
    done = subprocess.run([sys.executable, "-c", MUTANTS, *shared_drawings()[::3]], env=environment,
                          capture_output=True, text=True, timeout=240)
    assert done.returncode == 0, done.stderr[-2000:]
    assert "rendered" in done.stdout


def open_load(data):
    """(mode, size, pixels) of Image.open().load() over data, or None when it raises."""
    try:
        with Image.open(io.BytesIO(data)) as im:
            im.load()
            return im.mode, im.size, im.tobytes()
    except OSError:
        return None


def parser_close(data, piece):
    """The same of an ImageFile.Parser fed data in pieces of that size, or None when it raises."""
    parser = ImageFile.Parser()
    try:
        for start in range(0, len(data), piece):
            parser.feed(data[start:start + piece])
        im = parser.close()
        return im.mode, im.size, im.tobytes()
    except OSError:
        return None


def test_parser_agrees_with_open_load_at_every_cut():
    drawings = shared_drawings()[:4]
    if len(drawings) < 4:
        pytest.skip("fewer than four shared drawings")
    for path in drawings:
        data = open(path, "rb").read()
        step = max(1, len(data) // 100)
        for index, cut in enumerate(range(16, len(data), step)):
            piece = cut if index % 2 == 0 else 1000  # all at once, and as a stream
            assert parser_close(data[:cut], piece) == open_load(data[:cut]), (os.path.basename(path), cut, piece)


# A WPG 2 page of 16384 x 16384 pixels at 96 dpi with one filled rectangle over it (67 bytes).
HUGE_PAGE = bytes.fromhex("ff5750431000000001160200000000000401001760006000000000000000400040000000000040004000"
                          "000418001020e0010000000000004000400000000004020000")


def test_a_page_past_pillows_limit_is_an_oserror(monkeypatch):
    # Pillow's own DecompressionBombError is no OSError: the plugin refuses first, in its words.
    monkeypatch.setattr(Image, "MAX_IMAGE_PIXELS", 89478485)
    with pytest.raises(OSError, match="twice Image.MAX_IMAGE_PIXELS"):
        Image.open(io.BytesIO(HUGE_PAGE))
    monkeypatch.setattr(Image, "MAX_IMAGE_PIXELS", None)
    with Image.open(io.BytesIO(HUGE_PAGE)) as im:
        assert im.size == (16384, 16384)
