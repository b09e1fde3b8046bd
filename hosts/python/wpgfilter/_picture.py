"""inspect: what a WPG file is, from the drawing library (a drawing's page, objects and warnings)
and else the modules' fltInfo (a raster's pixels and depth), with no pixel decoded."""
import ctypes
import dataclasses
from typing import Optional, Tuple

from pillow_wpg import _drawing, _feed, _host, _library
from wpgfilter import _source
from wpgfilter._errors import WpgError


@dataclasses.dataclass(frozen=True)
class Picture:
    kind: str                                   # "drawing" or "raster"
    version: int                                # 1 or 2
    page_inches: Optional[Tuple[float, float]]  # a drawing's page
    pixels: Optional[Tuple[int, int]]           # a raster's width and height
    depth: Optional[int]                        # a raster's bits per pixel
    resolution: Optional[Tuple[int, int]]       # a raster's dots per inch
    objects: int                                # shapes and texts a drawing draws
    bitmaps: int                                # bitmaps a drawing places
    warnings: Tuple[str, ...]                   # the reader's, one line each


def _as_drawing(draw, data):
    handle = ctypes.c_void_p()
    error = ctypes.create_string_buffer(_drawing.ERROR_SIZE)
    status = draw.wpgdraw_open(data, len(data), ctypes.byref(handle), error, _drawing.ERROR_SIZE)
    if status != _drawing.OK:
        return status, None, error.value.decode("utf-8", "replace")
    try:
        opened = _drawing.Drawing(draw, handle.value)
        version = draw.wpgdraw_version(handle)
        objects = draw.wpgdraw_object_count(handle)
        return status, Picture("drawing", version, opened.page_inches, None, None, None, objects,
                               opened.bitmaps, opened.warnings), ""
    finally:
        opened.close()


def _bind_extra(draw):
    draw.wpgdraw_version.argtypes = [ctypes.c_void_p]
    draw.wpgdraw_version.restype = ctypes.c_int
    draw.wpgdraw_object_count.argtypes = [ctypes.c_void_p]
    draw.wpgdraw_object_count.restype = ctypes.c_size_t
    return draw


def _rgb_bitmap(draw, data):
    """A first bitmap of 24 bits, which the drawing library reads and the modules do not."""
    size = [ctypes.c_uint32() for _ in range(4)]
    error = ctypes.create_string_buffer(_drawing.ERROR_SIZE)
    draw.wpgdraw_rgb_bitmap_info.argtypes = [ctypes.c_char_p, ctypes.c_size_t] + \
        [ctypes.POINTER(ctypes.c_uint32)] * 4 + [ctypes.c_char_p, ctypes.c_size_t]
    status = draw.wpgdraw_rgb_bitmap_info(data, len(data), *[ctypes.byref(v) for v in size], error,
                                          _drawing.ERROR_SIZE)
    if status == _drawing.OK:
        width, height, x_dpi, y_dpi = (v.value for v in size)
        return Picture("raster", 2, None, (width, height), 24, (x_dpi, y_dpi), 0, 0, ())
    if status == _drawing.DAMAGED:
        raise WpgError(error.value.decode("utf-8", "replace"))
    return None


def inspect(source):
    """A Picture of source (a path or bytes); WpgError with the cause when it is no WPG file
    the modules or the drawing reader take."""
    data = _source.read(source)
    draw = _drawing.library()
    refusal = ""
    if draw is not None:
        status, picture, refusal = _as_drawing(_bind_extra(draw), data)
        if picture is not None:
            return picture
        if status not in (_drawing.RASTER, _drawing.NOT_WPG):
            raise WpgError(refusal or _drawing.status_text(draw, status))
    if draw is not None:
        rgb = _rgb_bitmap(draw, data)
        if rgb is not None:
            return rgb
    library = _library.library()
    module, info = _feed.whole(library, data, lambda name: _host.identify(library, name))
    if module is None:
        raise WpgError(refusal or "not a WPG file the modules take")
    return Picture("raster", module.version, None, (info.Width, info.Height), info.BitsPerPixel,
                   (info.XResolution, info.YResolution), 0, 0, ())
