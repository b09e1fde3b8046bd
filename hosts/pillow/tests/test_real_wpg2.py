"""The real WPG 2 files of ../shared/samples/wpg2/real: pages that place one bitmap each, and a
bitmap alone. Image.open gives the page (a drawing), or the bitmap; pillow_wpg.open_bitmap, from
the path and from memory, gives the bitmap with every pixel as in NAME.png beside each
(GraphicsMagick's decode). Skipped where the shared samples are not beside the project."""
import glob
import io
import os

import pytest
from PIL import Image

import pillow_wpg  # noqa: F401  (registers the format)

ROOT = os.environ.get("WPG_SOURCE", os.path.join(os.path.dirname(__file__), "..", "..", ".."))
REAL_FOLDER = os.path.join(ROOT, "..", "shared", "samples", "wpg2", "real")
REAL = sorted(glob.glob(os.path.join(REAL_FOLDER, "*.WPG")))
NO_SAMPLES = pytest.mark.skip(reason=f"no real WPG 2 files in {REAL_FOLDER}")


@pytest.mark.parametrize("path", REAL or [pytest.param(None, marks=NO_SAMPLES)],
                         ids=lambda path: os.path.basename(path) if path else "none")
def test_real_file_decodes_as_graphicsmagick(path):
    with Image.open(path[:-4] + ".png") as gm:
        expected = (gm.size, gm.convert("RGB").tobytes())
    with Image.open(path) as page:
        if page.info["wpg_kind"] == "drawing":
            assert (page.format, page.mode) == ("WPG", "RGBA")
        else:  # a bitmap alone: the raster itself
            assert (page.format, page.mode) == ("WPG", "P")
            assert (page.size, page.convert("RGB").tobytes()) == expected
    with pillow_wpg.open_bitmap(path) as im:
        assert (im.format, im.mode, im.info["wpg_kind"]) == ("WPG", "P", "raster")
        assert (im.size, im.convert("RGB").tobytes()) == expected
    with pillow_wpg.open_bitmap(io.BytesIO(open(path, "rb").read())) as from_memory:
        assert (from_memory.size, from_memory.convert("RGB").tobytes()) == expected


def test_all_real_files_seen():
    if not os.path.isdir(REAL_FOLDER):
        pytest.skip(f"no {REAL_FOLDER}")
    assert len(REAL) >= 13
