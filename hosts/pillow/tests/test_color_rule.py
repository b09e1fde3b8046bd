"""The save's color rule is the hosts' (platform/host/save_colors.h and `wpg encode`'s depth
rule): the same image saved through Pillow and converted from PNG by `wpg encode` gives the
same WPG file byte for byte, or the same refusal, on a table of images and depths."""
import io
import os
import subprocess

import pytest
from PIL import Image

from test_save import RAMP_256, RAMP_256_BW, gray_image, palette_image, palette_using, rgb_image

BW_IMAGE = Image.frombytes("1", (21, 5), bytes(range(15)))
PALETTE_16 = [(i * 16, 0, 255 - i) for i in range(16)]

# name, image, depth asked for (None: the rule's own)
CASES = [
    ("mode 1", BW_IMAGE, None),
    ("mode 1 at depth 4", BW_IMAGE, 4),
    ("gray black and white", gray_image([0, 255]), None),
    ("gray 16 levels", gray_image(list(range(0, 256, 17))), None),
    ("gray 16 levels at depth 8", gray_image(list(range(0, 256, 17))), 8),
    ("gray 18 levels", gray_image(list(range(0, 256, 15))), None),
    ("gray 18 levels at depth 4", gray_image(list(range(0, 256, 15))), 4),
    ("gray 3 levels at depth 1", gray_image([0, 128, 255]), 1),
    ("gray 256 levels", gray_image(list(range(256))), None),
    ("palette white, black", palette_image([(255, 255, 255), (0, 0, 0)]), None),
    ("palette of 2 colors", palette_image([(255, 0, 0), (0, 0, 255)]), None),
    ("palette of 16", palette_image(PALETTE_16), None),
    ("palette of 16 at depth 8", palette_image(PALETTE_16), 8),
    ("palette of 20 at depth 4", palette_image([(i, i, i) for i in range(20)]), 4),
    ("palette of 256", palette_image(RAMP_256), None),
    ("palette of 256 using 16", palette_using(RAMP_256, list(range(0, 256, 16))), None),
    ("palette of 256 using 16 at depth 4", palette_using(RAMP_256, list(range(0, 256, 16))), 4),
    ("palette of 256 using 16 at depth 8", palette_using(RAMP_256, list(range(0, 256, 16))), 8),
    ("palette of 256 using 18", palette_using(RAMP_256, list(range(0, 256, 15))), None),
    ("palette of 256 using 18 at depth 4", palette_using(RAMP_256, list(range(0, 256, 15))), 4),
    ("palette of 256 using black and white", palette_using(RAMP_256_BW, [255, 0, 0]), None),
    ("palette of 256 using black and white at depth 1", palette_using(RAMP_256_BW, [255, 0]), 1),
    ("palette with one color twice", palette_using([(9, 9, 9)] * 3 + [(0, 0, 255)] * 20, [0, 2, 22]), None),
    ("RGB black and white", gray_image([0, 255, 255]).convert("RGB"), None),
    ("RGB black and white at depth 8", gray_image([0, 255]).convert("RGB"), 8),
    ("RGB 10 colors", rgb_image(10), None),
    ("RGB 16 colors", rgb_image(16), None),
    ("RGB 17 colors", rgb_image(17), None),
    ("RGB 17 colors at depth 4", rgb_image(17), 4),
    ("RGB 256 colors", rgb_image(256), None),
    ("RGB 257 colors", rgb_image(257), None),
]


def pillow_save(im, depth):
    """The file's bytes, or the refusal's cause (its words before any parenthesis)."""
    out = io.BytesIO()
    try:
        im.save(out, "WPG", **({} if depth is None else {"depth": depth}))
    except ValueError as error:
        return str(error).split(" (")[0]
    return out.getvalue()


def wpg_encode(tool, folder, im, depth):
    """The same through a PNG and `wpg encode`."""
    png, out = folder / "in.png", folder / "out.wpg"
    im.save(png)
    depth_option = [] if depth is None else ["--depth", str(depth)]
    run = subprocess.run([tool, "encode", *depth_option, str(png), "-o", str(out)],
                         capture_output=True, text=True)
    if run.returncode != 0:
        return run.stderr.strip().split(f"{png}: ", 1)[-1].split(" (")[0]
    return out.read_bytes()


@pytest.mark.parametrize("name,im,depth", CASES, ids=[c[0] for c in CASES])
def test_pillow_saves_what_wpg_encode_writes(tmp_path, name, im, depth):
    tool = os.environ.get("WPG_TOOL")
    if not tool or not os.path.exists(tool):
        pytest.skip("no wpg tool (WPG_TOOL) to compare with")
    assert pillow_save(im, depth) == wpg_encode(tool, tmp_path, im, depth)
