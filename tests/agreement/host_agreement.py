"""The host agreement test: mutants of the shared CD files through wpg, Pillow, gdk-pixbuf, Qt
and the C API (libwpgdraw), each asked what the file is and whether it reads. Every host must
give the same verdict: refused, a raster of W x H, or a drawing's page of W x H at 96 dpi (the C
API says only which: its rasters are the modules'). Pillow, gdk-pixbuf and the C API run in
this process; wpg (-j 6) and Qt each read all the mutants in one run.

    host_agreement.py BUILD SHARED_SAMPLES COUNT SEED WORK     (77: no shared samples or hosts)

A disagreement prints the file's verdicts in every host and keeps the mutant in WORK/disagree.
"""
import ctypes
import glob
import os
import random
import shutil
import struct
import subprocess
import sys

SKIP = 77
REFUSED = ("refused",)
NO_DRAWING = ("no drawing",)


def png_verdict(path):
    """(kind, width, height) of a PNG wpg wrote: an RGBA page is a drawing, anything else a raster."""
    try:
        with open(path, "rb") as f:
            head = f.read(26)
    except OSError:
        return REFUSED
    width, height = struct.unpack(">II", head[16:24])
    return ("drawing" if head[25] == 6 else "raster", width, height)


def mutate(data, rng):
    """A CD file hand-damaged: bytes changed in its header and first records (where the verdict
    is made), anywhere, or cut."""
    data = bytearray(data)
    how = rng.randrange(4)
    if how == 0:
        return bytes(data[:rng.randrange(len(data))])
    for _ in range(1 + rng.randrange(4)):
        at = rng.randrange(min(len(data), 96)) if how == 1 else rng.randrange(len(data))
        data[at] = rng.choice((0, 1, 2, 0x7F, 0x80, 0xFF, rng.randrange(256)))
    return bytes(data)


def wpg_verdicts(build, paths, work):
    out = os.path.join(work, "wpg-out")
    os.makedirs(out, exist_ok=True)
    subprocess.run([os.path.join(build, "bin", "wpg"), "decode", "-j", "6", "-o", out] + paths,
                   capture_output=True)
    return [png_verdict(os.path.join(out, os.path.splitext(os.path.basename(p))[0] + ".png")) for p in paths]


def qt_verdicts(build, paths):
    tool = os.path.join(build, "bin", "wpg_qt_read")
    if not os.path.exists(tool) or not os.path.isdir(os.path.join(build, "qt-plugins")):
        return None
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_PLUGIN_PATH=os.path.join(build, "qt-plugins"))
    lines = subprocess.run([tool] + paths, capture_output=True, env=env, text=True, errors="replace").stdout
    verdicts = {}
    for line in lines.splitlines():
        if ": failed: " in line:
            verdicts[line.partition(": failed: ")[0]] = REFUSED
            continue
        name, _, rest = line.partition(": ")
        words = rest.split()  # [format] W x H #color alpha|opaque
        width, height = int(words[-5]), int(words[-3])
        verdicts[name] = ("drawing" if words[-1] == "alpha" else "raster", width, height)
    return [verdicts.get(p, REFUSED) for p in paths]


def pillow_verdict(path):
    from PIL import Image
    try:
        with Image.open(path) as im:
            kind = "drawing" if im.info.get("wpg_kind") == "drawing" else "raster"
            size = im.size
            im.load()
            return (kind,) + size
    except Exception:  # every refusal, whatever its class
        return REFUSED


def pixbuf_verdict(path):
    from gi.repository import GdkPixbuf, GLib
    try:
        pixbuf = GdkPixbuf.Pixbuf.new_from_file(path)
    except GLib.Error:
        return REFUSED
    return ("drawing" if pixbuf.get_has_alpha() else "raster", pixbuf.get_width(), pixbuf.get_height())


def c_api_verdict(draw, data):
    """A drawing's page, a 24-bit raster (the C API reads those), or ("no drawing",): the modules'
    to read or refuse, a raster or refused in every other host."""
    handle = ctypes.c_void_p()
    status = draw.wpgdraw_open(data, len(data), ctypes.byref(handle), None, 0)
    if status != 0:
        width, height = ctypes.c_uint32(), ctypes.c_uint32()
        if draw.wpgdraw_rgb_bitmap_info(data, len(data), ctypes.byref(width), ctypes.byref(height),
                                        None, None, None, 0) == 0:
            return ("raster", width.value, height.value)
        return NO_DRAWING
    width, height = ctypes.c_uint32(), ctypes.c_uint32()
    sized = draw.wpgdraw_size_at_dpi(handle, ctypes.c_double(96), ctypes.byref(width), ctypes.byref(height))
    rendered = sized
    if sized == 0:
        # The hosts render the page, so a render the budget refuses is a refusal here too.
        stride = width.value * 4
        pixels = ctypes.create_string_buffer(stride * height.value)
        rendered = draw.wpgdraw_render_rgba(handle, width.value, height.value, pixels, stride)
    draw.wpgdraw_free(handle)
    return ("drawing", width.value, height.value) if rendered == 0 else REFUSED


def agree(verdicts):
    """The four hosts that read every file give one verdict; the C API the same page or raster,
    or no drawing where they give a raster or refuse."""
    hosts = {v for host, v in verdicts.items() if host != "C API" and v is not None}
    if len(hosts) != 1:
        return False
    (verdict,) = hosts
    by_c_api = verdicts["C API"]
    return by_c_api == verdict or (by_c_api == NO_DRAWING and verdict[0] != "drawing")


def main():
    build, shared, count, seed, work = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
    sources = sorted(glob.glob(os.path.join(shared, "drawings", "*.WPG")) +
                     glob.glob(os.path.join(shared, "wpg2", "real", "*.WPG")))
    if not sources:
        print(f"skipped: no CD files under {shared}")
        return SKIP
    bin_dir = os.path.join(build, "bin")
    os.environ.update(WPG_MODULE=os.path.join(bin_dir, "libwpgfilter.so"),
                      WPG2_MODULE=os.path.join(bin_dir, "libwpg2filter.so"),
                      GDK_PIXBUF_MODULE_FILE=os.path.join(build, "gdk-pixbuf", "loaders.cache"))
    sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "hosts", "pillow"))
    try:
        import pillow_wpg  # noqa: F401  (registers the format)
        import gi
        gi.require_version("GdkPixbuf", "2.0")
    except (ImportError, ValueError) as error:
        print(f"skipped: {error}")
        return SKIP
    draw = ctypes.CDLL(os.path.join(bin_dir, "libwpgdraw.so"))
    draw.wpgdraw_open.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.POINTER(ctypes.c_void_p),
                                  ctypes.c_char_p, ctypes.c_size_t]
    draw.wpgdraw_size_at_dpi.argtypes = [ctypes.c_void_p, ctypes.c_double, ctypes.POINTER(ctypes.c_uint32),
                                         ctypes.POINTER(ctypes.c_uint32)]
    draw.wpgdraw_free.argtypes = [ctypes.c_void_p]
    draw.wpgdraw_render_rgba.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_uint32, ctypes.c_char_p,
                                         ctypes.c_size_t]
    draw.wpgdraw_rgb_bitmap_info.argtypes = [ctypes.c_char_p, ctypes.c_size_t] + [ctypes.POINTER(ctypes.c_uint32)] * 4 + \
        [ctypes.c_char_p, ctypes.c_size_t]

    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "mutants"))
    rng = random.Random(seed)
    originals = {path: open(path, "rb").read() for path in sources}
    paths, contents = [], []
    for i in range(count):
        source = rng.choice(sources)
        data = mutate(originals[source], rng) if i >= len(sources) else originals[source]
        path = os.path.join(work, "mutants", f"{i:05d}-{os.path.basename(source)}")
        with open(path, "wb") as f:
            f.write(data)
        paths.append(path)
        contents.append(data)
    by_wpg = wpg_verdicts(build, paths, work)
    by_qt = qt_verdicts(build, paths) or [None] * count
    disagreements = 0
    tally = {}
    for i, path in enumerate(paths):
        verdicts = {"wpg": by_wpg[i], "Pillow": pillow_verdict(path), "gdk-pixbuf": pixbuf_verdict(path),
                    "Qt": by_qt[i], "C API": c_api_verdict(draw, contents[i])}
        tally[verdicts["wpg"][0]] = tally.get(verdicts["wpg"][0], 0) + 1
        if not agree(verdicts):
            disagreements += 1
            os.makedirs(os.path.join(work, "disagree"), exist_ok=True)
            shutil.copy(path, os.path.join(work, "disagree"))
            if disagreements <= 20:
                print(os.path.basename(path) + ": " + ", ".join(f"{host} {v}" for host, v in verdicts.items()))
    print(f"{count} files ({len(sources)} CD files and their mutants): " +
          ", ".join(f"{n} {kind}" for kind, n in sorted(tally.items())) + f"; {disagreements} disagree")
    if disagreements:
        return 1
    shutil.rmtree(work, ignore_errors=True)  # the mutants and wpg's renders: tens of MB
    return 0


if __name__ == "__main__":
    sys.exit(main())
