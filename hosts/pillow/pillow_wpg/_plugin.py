"""The WPG format in Pillow: identification by signature, size, mode and dpi at open through
fltInfo (and the colors through a load that stops at its first row), pixels at load() through
fltLoad, and Image.save(..., "WPG") through fltSave.

The module reads the file Pillow's file object reads (_feed.py): a disk file through its
descriptor, any other as a memory file of its bytes (at open only the first records, as far
as fltInfo and the colors need); an ImageFile.Parser's pieces go to it as they arrive."""
import functools

from PIL import Image, ImageFile, ImagePalette

from pillow_wpg import _colors, _feed, _host, _library

FORMAT = "WPG"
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


class WpgImageFile(ImageFile.ImageFile):
    format = FORMAT
    format_description = "WordPerfect Graphics raster"

    def _open(self):
        library = _library.library()
        module, info, colors = _feed.pull(library, self.fp, functools.partial(_query, library))
        depth = info.BitsPerPixel
        mode, rawmode, palette = _colors.load_mode(depth, colors)
        self._size = (info.Width, info.Height)
        self.mode = mode
        if palette is not None:
            self.palette = ImagePalette.raw("RGB", bytes(v for color in palette for v in color))
        if info.XResolution > 0 and info.YResolution > 0:
            self.info["dpi"] = (info.XResolution, info.YResolution)
        self.info["wpg_depth"] = depth
        self.info["wpg_module"] = module.name
        self._wpg = _Opened(library, module, info, rawmode)
        self.tile = [(FORMAT, (0, 0) + self._size, 0, (self._wpg,))]

    def load(self):
        if self.tile and self._wpg.failure is not None:
            raise OSError(self._wpg.failure)  # the same failure again, never a blank image
        try:
            return super().load()
        except BaseException:
            # A failed load closes a file Pillow opened itself, as a finished one does.
            if self._exclusive_fp and self.fp is not None:
                self.fp.close()
                self.fp = None
            raise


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
