"""WPG drawings through the drawing library, libwpgdraw.so (include/wpgdraw/wpgdraw.h): a file's
bytes read into a drawing, its page's size at a resolution, and its RGBA render.

The library is found as the modules are (_library.search_folders: beside them first), else by
the dynamic loader's own search; without it drawings are not read, and a RuntimeWarning says
why, once. Every call is a ctypes CDLL call, so the interpreter lock is let go while the
library reads or renders, and a drawing may be rendered on several threads at once.
"""
import ctypes
import mmap
import threading
import warnings
import weakref
from ctypes import POINTER, c_char_p, c_double, c_int, c_size_t, c_uint32, c_void_p

from pillow_wpg import _feed, _library

LIBRARY_NAME = "libwpgdraw.so"
OK, NOT_WPG, RASTER, DAMAGED, TOO_LARGE = 0, 1, 2, 3, 4
NOMINAL_DPI = 96  # as Pillow's vector formats open at a nominal size
ERROR_SIZE = 512


def _bind(library):
    signatures = {
        "wpgdraw_status_text": ([c_int], c_char_p),
        "wpgdraw_open": ([c_void_p, c_size_t, POINTER(c_void_p), c_char_p, c_size_t], c_int),
        "wpgdraw_free": ([c_void_p], None),
        "wpgdraw_page_inches": ([c_void_p, POINTER(c_double), POINTER(c_double)], None),
        "wpgdraw_bitmap_count": ([c_void_p], c_size_t),
        "wpgdraw_warning_count": ([c_void_p], c_size_t),
        "wpgdraw_warning": ([c_void_p, c_size_t], c_char_p),
        "wpgdraw_size_at_dpi": ([c_void_p, c_double, POINTER(c_uint32), POINTER(c_uint32)], c_int),
        "wpgdraw_render_rgba": ([c_void_p, c_uint32, c_uint32, c_void_p, c_size_t], c_int),
        "wpgdraw_rgb_bitmap_info": ([c_void_p, c_size_t] + [POINTER(c_uint32)] * 4 + [c_char_p, c_size_t], c_int),
        "wpgdraw_rgb_bitmap_pixels": ([c_void_p, c_size_t, c_void_p, c_size_t, c_char_p, c_size_t], c_int),
    }
    for name, (arguments, result) in signatures.items():
        function = getattr(library, name)
        function.argtypes = arguments
        function.restype = result
    return library


def _find():
    """The bound library, or None with the reasons every place failed."""
    reasons = []
    for path in [folder + "/" + LIBRARY_NAME for folder in _library.search_folders()] + [LIBRARY_NAME]:
        try:
            return _bind(ctypes.CDLL(path)), ""
        except OSError as error:
            reasons.append(str(error))
        except AttributeError:
            reasons.append(path + ": lacks the wpgdraw_ functions")
    return None, "; ".join(reasons)


_lock = threading.Lock()
_found = None


def library():
    """The drawing library, or None (warned about once) when it cannot be loaded."""
    global _found
    with _lock:
        if _found is None:
            _library.library()  # the kernel first, so that the library binds to the same copy
            loaded, reasons = _find()
            if loaded is None:
                warnings.warn(f"pillow_wpg reads no WPG drawings: cannot load {LIBRARY_NAME} "
                              f"({reasons})", RuntimeWarning, stacklevel=3)
            _found = (loaded,)
        return _found[0]


def status_text(draw, status):
    return draw.wpgdraw_status_text(status).decode("utf-8", "replace")


class Drawing:
    """An opened drawing: its page in inches, its placed bitmaps, the reader's warnings."""

    def __init__(self, draw, handle):
        self._draw = draw
        self._handle = handle
        self._free = weakref.finalize(self, draw.wpgdraw_free, handle)
        width, height = c_double(), c_double()
        draw.wpgdraw_page_inches(handle, ctypes.byref(width), ctypes.byref(height))
        self.page_inches = (width.value, height.value)
        self.bitmaps = draw.wpgdraw_bitmap_count(handle)
        self.warnings = tuple(draw.wpgdraw_warning(handle, index).decode("utf-8", "replace")
                              for index in range(draw.wpgdraw_warning_count(handle)))

    def size_at_dpi(self, dpi):
        """(width, height) of the page at dpi, a number or an (x, y) pair."""
        x_dpi, y_dpi = dpi if isinstance(dpi, (tuple, list)) else (dpi, dpi)
        sizes = []
        for value in (x_dpi, y_dpi):
            if not value > 0:
                raise ValueError(f"dpi must be above 0, not {dpi!r}")
            width, height = c_uint32(), c_uint32()
            status = self._draw.wpgdraw_size_at_dpi(self._handle, float(value), ctypes.byref(width),
                                                    ctypes.byref(height))
            if status != OK:
                raise OSError(f"the page at {value} dpi: {status_text(self._draw, status)}")
            sizes.append((width.value, height.value))
        return sizes[0][0], sizes[1][1]

    def render(self, width, height):
        """The page stretched to width x height as RGBA rows (not premultiplied), in anonymous
        pages that are never cleared under the interpreter lock."""
        pixels = mmap.mmap(-1, max(width * height * 4, 1))
        buffer = (ctypes.c_char * len(pixels)).from_buffer(pixels)
        status = self._draw.wpgdraw_render_rgba(self._handle, width, height, buffer, width * 4)
        if status != OK:
            raise OSError(f"cannot render the drawing at {width} x {height}: "
                          f"{status_text(self._draw, status)} (status {status})")
        return buffer  # a ctypes array, which Pillow's raw decoder takes as it is

    def close(self):
        self._free()


def _open(draw, address, size):
    handle = c_void_p()
    error = ctypes.create_string_buffer(ERROR_SIZE)
    status = draw.wpgdraw_open(address, size, ctypes.byref(handle), error, ERROR_SIZE)
    if status != OK:
        return status, None, error.value.decode("utf-8", "replace")
    return OK, Drawing(draw, handle.value), ""


def open_bytes(data):
    """(status, Drawing or None, the library's line when it refused)."""
    draw = library()
    if draw is None:
        return NOT_WPG, None, f"no {LIBRARY_NAME}"
    data = bytes(data)
    return _open(draw, data, len(data))


class RgbBitmap:
    """A 24-bit bitmap the modules do not read: its size, resolution (0 when not stated) and
    pixels (rows of width * 3 bytes, red, green, blue)."""

    def __init__(self, size, dpi, pixels):
        self.size = size
        self.dpi = dpi
        self.pixels = pixels


def _rgb_bitmap(draw, address, size):
    values = [c_uint32() for _ in range(4)]
    error = ctypes.create_string_buffer(ERROR_SIZE)
    status = draw.wpgdraw_rgb_bitmap_info(address, size, *(ctypes.byref(value) for value in values), error, ERROR_SIZE)
    if status in (NOT_WPG, RASTER):
        return None
    width, height, x_dpi, y_dpi = (value.value for value in values)
    pixels = ctypes.create_string_buffer(max(width * height * 3, 1)) if status == OK else None
    if status == OK:
        status = draw.wpgdraw_rgb_bitmap_pixels(address, size, pixels, width * 3, error, ERROR_SIZE)
    if status != OK:
        why = error.value.decode("utf-8", "replace") or status_text(draw, status)
        raise OSError(f"cannot read the 24-bit bitmap: {why} (status {status})")
    return RgbBitmap((width, height), (x_dpi, y_dpi), pixels.raw[:width * height * 3])


def _with_bytes(fp, call):
    """call(address, size) over the bytes of fp, mapped when it is a file of the disk, else read;
    fp's position stays. The bytes read, or None when mapped, come back beside its result."""
    if _feed.descriptor_name(fp) is not None:
        try:
            mapped = mmap.mmap(fp.fileno(), 0, access=mmap.ACCESS_COPY)
        except (OSError, ValueError):
            mapped = None  # empty, or a file that cannot be mapped: read below
        if mapped is not None:
            view = (ctypes.c_char * len(mapped)).from_buffer(mapped)
            try:
                return call(view, len(mapped)), None
            finally:
                del view  # the map closes only once no array looks into it
                mapped.close()
    start = fp.tell()
    data = fp.read()
    fp.seek(start)
    return call(data, len(data)), data


def rgb_bitmap(fp):
    """The RgbBitmap of fp's file, or None when its first bitmap is not of 24 bits; OSError
    when it is, but cannot be read."""
    draw = library()
    if draw is None:
        return None
    return _with_bytes(fp, lambda address, size: _rgb_bitmap(draw, address, size))[0]


def open_file(fp):
    """(status, Drawing or None, the bytes read, or None when the file was mapped). A file of
    the disk is mapped, not read: the reader touches only the records' heads, so a large
    raster costs no more to tell from a drawing than a small one. fp's position stays."""
    draw = library()
    if draw is None:
        return NOT_WPG, None, None
    (status, drawing, _), data = _with_bytes(fp, lambda address, size: _open(draw, address, size))
    return status, drawing, data
