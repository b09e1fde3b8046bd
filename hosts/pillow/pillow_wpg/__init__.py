"""WPG (WordPerfect Graphics) images in Pillow: rasters through the WPG filter modules, drawings
rendered through the drawing library.

    import pillow_wpg          # registers the format "WPG", ".wpg", "image/x-wpg"
    from PIL import Image
    with Image.open("picture.wpg") as im:
        im.save("picture.png")
    Image.open("scan.png").save("scan.wpg")          # depth chosen as `wpg encode` does
    im.save("logo.wpg", depth=8, dpi=(300, 300))
    with Image.open("clipart.wpg") as im:  # a drawing: RGBA at 96 dpi, info["wpg_kind"]
        im.load(dpi=300)                   # rendered at 300 dpi instead
    pillow_wpg.open_bitmap("clipart.wpg")  # the bitmap a page places, as a raster

The module (libwpgfilter.so) and the imaging kernel (libimgkernel.so) are loaded on first
use; _library.py says where they are looked for (WPG_MODULE first), and libwpgdraw.so
(_drawing.py) is looked for in the same folders.
"""
from pillow_wpg._plugin import EXTENSION, FORMAT, MIME, WpgImageFile, open_bitmap, register

__all__ = ["EXTENSION", "FORMAT", "MIME", "WpgImageFile", "open_bitmap", "register"]
__version__ = "1.0.0"

register()
