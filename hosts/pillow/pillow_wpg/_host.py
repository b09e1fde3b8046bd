"""The host's side of the module's three entry points, each over a memory file of the
kernel's: the information query, the load with the rows taken by the kernel's row copier,
and the save with every row handed to FetchRow.

Nothing here keeps state between calls, so loads and saves may run on several threads at
once: ctypes lets go of the interpreter lock while the module runs.
"""
import ctypes
import mmap
import threading

from pillow_wpg import _records as records
from pillow_wpg._feed import memory_name

KERNEL_OPEN_READ = 0
KERNEL_PERMISSION_READ = 0x100
KERNEL_SEEK_START = 0
KERNEL_MEMORY_FILE_COMPLETE = 0

RESULT_SUCCESS = 1
RESULT_ROW_OVERRUN = 0
RESULT_NO_MEMORY = -1
RESULT_WRITE_FAILED = -5
RESULT_BAD_FILE = -9
RESULT_OPEN_FAILED = -10
RESULT_CREATE_FAILED = -14
RESULT_UNSUPPORTED_DEPTH = -27
# What our callbacks return to stop the module, outside its own result codes; it hands them
# back unchanged, so a failure tells its cause.
STOP_FIRST_ROW = 2         # the probe has the palette it asked for
STOP_HOST_FAILED = -1001   # our callback itself failed
STOP_ROW_ORDER = -1005     # the module asked for a row out of order

READ_BUFFER_SIZE = 1 << 16
PROBE_BUFFER_SIZE = 4096


def failure_cause(words, result):
    """A failure's cause: the words, then " (result N)" when N is a code the module made itself;
    our own stop values, handed back unchanged, are named by the words and carry none."""
    if result in (STOP_FIRST_ROW, STOP_HOST_FAILED, STOP_ROW_ORDER):
        return words
    return f"{words} (result {result})"


def describe_load_result(result, scanned, depth=0):
    """A load's result in words; scanned: the header scan succeeded (RowLayout was written)."""
    if result == RESULT_ROW_OVERRUN:
        return "damaged row data: a row runs past its width"
    if result == RESULT_NO_MEMORY:
        return "out of memory"
    if result == RESULT_BAD_FILE:
        return ("truncated row data: the file ends before its last row" if scanned
                else "not a WPG file with a raster bitmap that can be read")
    if result == RESULT_OPEN_FAILED:
        return "cannot open the file"
    if result == RESULT_UNSUPPORTED_DEPTH:
        return f"unsupported depth: the file has {depth} bits per pixel" if depth else "unsupported depth"
    if result == STOP_HOST_FAILED:
        return "the host could not store a row"
    return "failed"


def describe_save_result(result):
    return {
        RESULT_NO_MEMORY: "out of memory",
        RESULT_WRITE_FAILED: "cannot write the output",
        RESULT_CREATE_FAILED: "cannot create the output file",
        RESULT_UNSUPPORTED_DEPTH: "unsupported depth",
        STOP_HOST_FAILED: "the host could not hand over a row",
        STOP_ROW_ORDER: "rows asked for out of order",
    }.get(result, "failed")


def identify(library, name):
    """The first module whose fltInfo takes the file, with its FileInfoRecord; (None, None)."""
    handle = library.KernelOpen(name, KERNEL_OPEN_READ, KERNEL_PERMISSION_READ)
    if handle == -1:
        raise OSError(describe_load_result(RESULT_OPEN_FAILED, False))
    try:
        for module in library.modules:
            info = records.FileInfoRecord()
            request = records.InfoRequest(FileHandle=handle, FileInfo=ctypes.pointer(info))
            library.KernelSeek(handle, 0, KERNEL_SEEK_START)
            if module.info(ctypes.byref(request)) == RESULT_SUCCESS:
                return module, info
    finally:
        library.KernelClose(handle)
    return None, None


def _target(info):
    target = records.TargetBitmap()
    target.descriptor.Width = info.Width
    target.descriptor.Height = info.Height
    target.descriptor.BitsPerPixel = info.BitsPerPixel
    return target


@records.RowCallback
def _stop_at_first_row(context, bitmap, row, flags, row_index, row_count, data):
    return STOP_FIRST_ROW


def probe_palette(module, name, info):
    """The colors the load installs, read by a load that stops at its first row (they are
    installed before any row is decoded): a list of (red, green, blue), ColorCount long."""
    target = _target(info)
    request = records.LoadRequest(FileName=name, Bitmap=ctypes.pointer(target.descriptor),
                                  RowCallback=_stop_at_first_row, ReadBufferSize=PROBE_BUFFER_SIZE)
    result = module.load(ctypes.byref(request))
    if target.descriptor.RowLayout != records.ROW_LAYOUT_TOP_FIRST:
        raise OSError(failure_cause(describe_load_result(result, False, info.BitsPerPixel), result))
    count = max(0, min(target.descriptor.ColorCount, 256))
    return [(e[2], e[1], e[0]) for e in target.palette[:count]]


class DamagedRows(OSError):
    """A load that failed in its rows, after the header was read: pixels holds the rows that
    decoded, and 0 in every byte of the rows that did not (until this thread's next load);
    truncated: the file ended early (else a row was damaged)."""

    def __init__(self, message, pixels, truncated):
        super().__init__(message)
        self.pixels = pixels
        self.truncated = truncated


SPARE_LIMIT = 1 << 26
_spare = threading.local()


def _rows_buffer(size):
    """A ctypes array of size bytes for a load's rows. Fresh pages cost more than the decode
    itself (each is faulted in and cleared, and threads queue for that), so a thread keeps the
    buffer of its last load, up to SPARE_LIMIT bytes, for its next one; rows a load does not
    copy are cleared after it. Fresh ones are anonymous pages, never cleared under the
    interpreter lock as a ctypes array of its own would be."""
    spare = getattr(_spare, "pages", None)
    if spare is None or len(spare) < size:
        spare = mmap.mmap(-1, max(size, 1))
        if size <= SPARE_LIMIT:
            _spare.pages = spare
    return (ctypes.c_char * size).from_buffer(spare)


def load_rows(library, module, name, info, row_bytes):
    """Every row's first row_bytes bytes, top row first, in one ctypes array (which Pillow's
    raw decoder takes as it is), good until this thread's next load. The kernel's row copier
    takes the rows, so the whole load runs outside the interpreter lock."""
    height = info.Height
    pixels = _rows_buffer(row_bytes * height)
    copy = records.RowCopy(pixels=ctypes.addressof(pixels), row_bytes=row_bytes, rows=height)
    target = _target(info)
    request = records.LoadRequest(FileName=name, Bitmap=ctypes.pointer(target.descriptor),
                                  RowCallback=library.copy_row, CallbackContext=ctypes.addressof(copy),
                                  ReadBufferSize=READ_BUFFER_SIZE)
    result = module.load(ctypes.byref(request))
    uncopied = ctypes.addressof(pixels) + copy.copied * row_bytes
    ctypes.memset(uncopied, 0, (height - copy.copied) * row_bytes)
    scanned = target.descriptor.RowLayout == records.ROW_LAYOUT_TOP_FIRST
    if result != RESULT_SUCCESS:
        failure = failure_cause(describe_load_result(result, scanned, info.BitsPerPixel), result)
        if scanned and result in (RESULT_BAD_FILE, RESULT_ROW_OVERRUN):
            raise DamagedRows(failure, pixels, result == RESULT_BAD_FILE)
        raise OSError(failure)
    if copy.delivered != height or copy.copied != height:
        failure = f"the file delivered {copy.delivered} of {height} rows"
        if copy.delivered < height:
            raise DamagedRows(failure, pixels, True)
        raise OSError(failure + ("" if copy.copied == height else f", {copy.copied} in order"))
    return pixels


def save(library, width, height, depth, colors, rows, dpi):
    """The WPG file's bytes for rows (each WpgStride bytes of packed indices, top row first)
    with colors [(red, green, blue), ...] in index order and dpi (x, y)."""
    module = library.saver
    if module is None:
        raise OSError("cannot save: no WPG module with fltSave was found")
    stride = len(rows) // height if height else 0
    source = records.BitmapDescriptor(Width=width, Height=height, BitsPerPixel=depth,
                                      RowLayout=records.ROW_LAYOUT_TOP_FIRST)
    work = records.BitmapDescriptor(Width=width, Height=height, BitsPerPixel=depth,
                                    RowLayout=records.ROW_LAYOUT_TOP_FIRST, ColorCount=len(colors),
                                    XResolution=dpi[0], YResolution=dpi[1])
    palette = records.PaletteBlock()
    for index, (red, green, blue) in enumerate(colors[:256]):
        palette.Entries[index][0], palette.Entries[index][1], palette.Entries[index][2] = blue, green, red
    row_buffer = (ctypes.c_uint8 * (stride + 1))()
    rows_view = (ctypes.c_char * len(rows)).from_buffer_copy(rows) if rows else None
    rows_base = ctypes.addressof(rows_view) if rows_view is not None else 0
    fetched = [0]

    def put(address, value):
        ctypes.cast(address, ctypes.POINTER(ctypes.c_void_p))[0] = value

    def prepare(source_p, work_p, asked_depth, state_p, row_buffer_p, row_count, a, b, palette_p):
        put(work_p, ctypes.addressof(work))
        put(row_buffer_p, ctypes.addressof(row_buffer))
        put(palette_p, ctypes.addressof(palette))
        return 1

    def fetch(source_p, work_p, buffer, row_index, row_count, state, a, b, palette_p):
        if row_index != fetched[0] or not 0 <= row_index < height:
            return STOP_ROW_ORDER
        ctypes.memmove(buffer, rows_base + row_index * stride, stride)
        fetched[0] += 1
        return 1

    def release(source_p, work_p, state_p, row_buffer_p, palette_p):
        for address in (work_p, row_buffer_p, palette_p):
            put(address, None)
        return 1

    callbacks = (records.PrepareRows(prepare), records.FetchRow(fetch), records.ReleaseRows(release))
    name = memory_name()
    if library.KernelMemoryFileAdd(name, None, 0, KERNEL_MEMORY_FILE_COMPLETE) != 1:
        raise OSError("cannot make the output in the imaging kernel: out of memory")
    try:
        request = records.SaveRequest(FileName=name, Bitmap=ctypes.pointer(source), FileDepth=depth,
                                      PrepareRows=callbacks[0], FetchRow=callbacks[1],
                                      ReleaseRows=callbacks[2])
        result = module.save(ctypes.byref(request))
        if result != RESULT_SUCCESS:
            raise OSError(failure_cause(describe_save_result(result), result))
        if fetched[0] != height:
            raise OSError(f"the module took {fetched[0]} of {height} rows")
        size = library.KernelMemoryFileSize(name)
        output = ctypes.create_string_buffer(max(size, 1))
        if size < 0 or library.KernelMemoryFileCopy(name, output, size) != size:
            raise OSError("cannot read the output back from the imaging kernel")
        return output.raw[:size]
    finally:
        library.KernelMemoryFileRemove(name)
