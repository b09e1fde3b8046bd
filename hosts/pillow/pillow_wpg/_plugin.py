"""The WPG format in Pillow: identification by signature, size, mode and dpi at open through
fltInfo (and the colors through a load that stops at its first row), pixels at load() through
fltLoad, and Image.save(..., "WPG") through fltSave. A drawing (a page of vector objects, with
or without placed bitmaps) opens as RGBA at its page's size at 96 dpi and is rendered by the
drawing library at load(), at the size load(dpi=...), draft() or thumbnail() set.

The module reads the file Pillow's file object reads (_feed.py): a disk file through its
descriptor, any other as a memory file of its bytes (at open only the first records, as far
as fltInfo and the colors need); an ImageFile.Parser's pieces go to it as they arrive. A
drawing's pieces are gathered by the Parser and read whole at its close."""
import functools
import os

from PIL import Image, ImageFile, ImagePalette, UnidentifiedImageError

from pillow_wpg import _colors, _drawing, _feed, _host, _library

FORMAT = "WPG"
DRAWING_DECODER = "WPG_DRAWING"
RGB_DECODER = "WPG_RGB"
EXTENSION = ".wpg"
MIME = "image/x-wpg"
SIGNATURE = b"\xffWPC"
SIZE_MAX = 65535  # a WPG bitmap's width and height are 16-bit


def _accept(prefix):
    return prefix[:4] == SIGNATURE


def _query(library, name):
    """(module, info, colors) of the file the kernel has under name."""
    module, info = _host.identify(library, name)
    if module is None:
        raise SyntaxError("not a WPG file with a raster bitmap that any WPG module reads")
    depth = info.BitsPerPixel
    if depth not in _colors.PACKING:
        raise OSError(f"unsupported depth: the file has {depth} bits per pixel")
    return module, info, _host.probe_palette(module, name, info)


class _Opened:
    """An opened file waiting for its load: the module that took it, what fltInfo said, and
    how its rows become Pillow's. failure: the load's, given again by a second load()."""

    def __init__(self, library, module, info, rawmode):
        self.library = library
        self.module = module
        self.info = info
        self.row_bytes = (info.Width * info.BitsPerPixel + 7) // 8
        self.rawmode = rawmode
        self.failure = None

    def read_rows(self, name):
        return _host.load_rows(self.library, self.module, name, self.info, self.row_bytes)

    def load(self, fp):
        """The rows of the file fp reads. With ImageFile.LOAD_TRUNCATED_IMAGES a file whose
        rows end early or break gives those that decoded and index 0 in the rest, as Pillow's
        own formats leave what they never decoded."""
        try:
            return _feed.of_file(self.library, fp, self.read_rows)
        except _host.DamagedRows as error:
            if ImageFile.LOAD_TRUNCATED_IMAGES:
                return error.pixels
            self.failure = str(error)
            raise OSError(self.failure) from None
        except OSError as error:
            self.failure = str(error)
            raise


class WpgDecoder(ImageFile.PyDecoder):
    """Pillow's load() hands it the file object, read from its start. An ImageFile.Parser
    hands it the file's bytes instead, piece by piece (and b"" once they end), each given to
    the module before the next comes; a file cut short is then "image was incomplete", as
    for Pillow's own formats, whatever LOAD_TRUNCATED_IMAGES says."""

    _pulls_fd = True
    _feed = None

    def decode(self, buffer):
        opened = self.args[0]
        pixels = opened.load(self.fd) if self.fd is not None else self._push(opened, buffer)
        if pixels is None:
            return len(buffer), 0
        self.set_as_raw(pixels, opened.rawmode)
        return -1, 0

    def _push(self, opened, buffer):
        """The rows once the bytes so far hold them all, else None."""
        if self._feed is None:
            # The parser's first call may be its last (the whole file came in the piece that
            # opened it), with no end to follow: what has come may well be all.
            try:
                return _feed.whole(opened.library, buffer, opened.read_rows)
            except _host.DamagedRows as error:
                if not error.truncated:
                    raise OSError(str(error)) from None
            self._feed = _feed.Feed(opened.library, opened.read_rows)
        if buffer and self._feed.give(buffer):
            return None
        try:
            return self._feed.finish()
        except _host.DamagedRows as error:
            if error.truncated and not buffer:
                return None  # the parser then says the image was incomplete
            raise OSError(str(error)) from None

    def cleanup(self):
        if self._feed is not None:
            self._feed.close()


class WpgRgbDecoder(ImageFile.PyDecoder):
    """Hands over the pixels of a 24-bit bitmap, decoded when the file was opened."""

    _pulls_fd = True

    def decode(self, buffer):
        self.set_as_raw(self.args[0], "RGB")
        return -1, 0


class WpgDrawingDecoder(ImageFile.PyDecoder):
    """Renders the page at the size of its tile, from the file Pillow's load() hands it."""

    _pulls_fd = True

    def decode(self, buffer):
        drawing = self.args[0]
        self.set_as_raw(drawing.render(self.state.xsize, self.state.ysize), "RGBA")
        return -1, 0


class WpgImageFile(ImageFile.ImageFile):
    format = FORMAT
    format_description = "WordPerfect Graphics"
    _reads_drawings = True  # open_bitmap's subclass reads the placed bitmap instead
    _page = None
    _wpg = None  # a raster's module and rows; None for a drawing and a 24-bit bitmap

    def _open(self):
        library = _library.library()
        if self._reads_drawings and self._open_drawing():
            return
        if self._open_rgb_bitmap():
            return
        module, info, colors = _feed.pull(library, self.fp, functools.partial(_query, library))
        depth = info.BitsPerPixel
        mode, rawmode, palette = _colors.load_mode(depth, colors)
        self._size = (info.Width, info.Height)
        self.mode = mode
        if palette is not None:
            self.palette = ImagePalette.raw("RGB", bytes(v for color in palette for v in color))
        if info.XResolution > 0 and info.YResolution > 0:
            self.info["dpi"] = (info.XResolution, info.YResolution)
        self.info["wpg_kind"] = "raster"
        self.info["wpg_depth"] = depth
        self.info["wpg_module"] = module.name
        self._wpg = _Opened(library, module, info, rawmode)
        self.tile = [(FORMAT, (0, 0) + self._size, 0, (self._wpg,))]

    def _open_drawing(self):
        """True when the file is a drawing, now opened; else the file is read as a raster (the
        drawing library refused it: a bitmap alone, not WPG, nothing drawable, or absent)."""
        status, drawing, _ = _drawing.open_file(self.fp)
        if drawing is None:
            return False
        self.mode = "RGBA"
        self._page = drawing
        # A drawing is read whole: with these, an ImageFile.Parser gathers every piece and opens
        # and loads them at its close, as Image.open().load() reads the same bytes.
        self.load_read = self.fp.read
        self.load_seek = self.fp.seek
        self.info["wpg_kind"] = "drawing"
        self.info["wpg_page_inches"] = drawing.page_inches
        self.info["wpg_bitmaps"] = drawing.bitmaps
        if drawing.warnings:
            self.info["wpg_warnings"] = drawing.warnings
        size = drawing.size_at_dpi(_drawing.NOMINAL_DPI)
        # Past twice Pillow's own limit its open would raise DecompressionBombError, which is no
        # OSError: the refusal is said here, as every other one is.
        limit = Image.MAX_IMAGE_PIXELS
        if limit and size[0] * size[1] > 2 * limit:
            raise OSError(f"the page of {size[0]} x {size[1]} pixels at {_drawing.NOMINAL_DPI} dpi is past "
                          f"twice Image.MAX_IMAGE_PIXELS ({limit})")
        self._render_at(size, _drawing.NOMINAL_DPI)
        return True

    def _open_rgb_bitmap(self):
        """True when the file's first bitmap is of 24 bits, which the modules do not read: the
        drawing library decodes it now, and load() takes its pixels."""
        bitmap = _drawing.rgb_bitmap(self.fp)
        if bitmap is None:
            return False
        self.mode = "RGB"
        self._size = bitmap.size
        if bitmap.dpi[0] > 0 and bitmap.dpi[1] > 0:
            self.info["dpi"] = bitmap.dpi
        self.info["wpg_kind"] = "raster"
        self.info["wpg_depth"] = 24
        self.tile = [(RGB_DECODER, (0, 0) + self._size, 0, (bitmap.pixels,))]
        return True

    def _render_at(self, size, dpi):
        self._size = size
        self.info["dpi"] = dpi if isinstance(dpi, tuple) else (dpi, dpi)
        self.tile = [(DRAWING_DECODER, (0, 0) + size, 0, (self._page,))]

    def draft(self, mode, size):
        """For a drawing not yet loaded, the render is made to fit size (the page's shape kept),
        when that is smaller than the size set; the mode stays RGBA. (mode, box) when it
        changed, as Pillow's JPEG reader answers."""
        if self._page is None or not self.tile or not size:
            return None
        width, height = self.size
        fit_w, fit_h = (max(1, int(value)) for value in size)
        scale = min(fit_w / width, fit_h / height)
        if scale >= 1:
            return None
        smaller = (min(fit_w, max(1, round(width * scale))), min(fit_h, max(1, round(height * scale))))
        dpi = tuple(value * scale for value in self.info["dpi"])
        self._render_at(smaller, dpi)
        return self.mode, (0, 0) + smaller

    def thumbnail(self, size, resample=Image.Resampling.BICUBIC, reducing_gap=2.0):
        """A drawing is rendered straight at the thumbnail's size, never larger and shrunk."""
        if self._page is not None and self.tile:
            self.draft(None, size)
            self.load()
        return super().thumbnail(size, resample, reducing_gap)

    def load(self, dpi=None):
        """dpi (a number or an (x, y) pair): for a drawing not yet loaded, the resolution the
        page is rendered at instead, as Pillow's WMF reader takes it; ignored for a raster."""
        if self._page is not None:
            if dpi is not None and self.tile:
                self._render_at(self._page.size_at_dpi(dpi), dpi)
            return super().load()
        if self.tile and self._wpg is not None and self._wpg.failure is not None:
            raise OSError(self._wpg.failure)  # the same failure again, never a blank image
        try:
            return super().load()
        except BaseException:
            # A failed load closes a file Pillow opened itself, as a finished one does.
            if self._exclusive_fp and self.fp is not None:
                self.fp.close()
                self.fp = None
            raise


class _BitmapImageFile(WpgImageFile):
    _reads_drawings = False


def open_bitmap(fp):
    """The placed bitmap of a WPG page (the first the raster modules read), or a raster file as
    Image.open gives it: from a path or a binary file object, as Image.open takes them."""
    exclusive = isinstance(fp, (str, bytes)) or hasattr(fp, "__fspath__")
    file = open(fp, "rb") if exclusive else fp
    try:
        file.seek(0)
        im = _BitmapImageFile(file, os.fsdecode(fp) if exclusive else "")
    except SyntaxError as error:
        if exclusive:
            file.close()
        raise UnidentifiedImageError(f"cannot identify a WPG bitmap in {fp!r}: {error}") from None
    except BaseException:
        if exclusive:
            file.close()
        raise
    im._exclusive_fp = exclusive  # closed once loaded, as Image.open's own files are
    return im


def _save(im, fp, filename):
    depth = im.encoderinfo.get("depth")
    dpi = im.encoderinfo.get("dpi", (0, 0))
    try:
        dpi = tuple(int(round(value)) for value in dpi)
    except TypeError:
        raise ValueError(f"dpi must be two numbers, not {dpi!r}") from None
    if len(dpi) != 2 or not all(0 <= value <= 0xFFFF for value in dpi):
        raise ValueError(f"dpi must be two numbers from 0 to 65535, not {dpi!r}")
    if im.width > SIZE_MAX or im.height > SIZE_MAX:
        raise ValueError(f"{im.width} x {im.height} pixels; a WPG bitmap holds at most "
                         f"{SIZE_MAX} x {SIZE_MAX}")
    depth, colors, rows = _colors.save_plan(im, depth)
    fp.write(_host.save(_library.library(), im.width, im.height, depth, colors, rows, dpi))


def register():
    Image.register_open(FORMAT, WpgImageFile, _accept)
    Image.register_save(FORMAT, _save)
    Image.register_extension(FORMAT, EXTENSION)
    Image.register_mime(FORMAT, MIME)
    Image.register_decoder(FORMAT, WpgDecoder)
    Image.register_decoder(DRAWING_DECODER, WpgDrawingDecoder)
    Image.register_decoder(RGB_DECODER, WpgRgbDecoder)
