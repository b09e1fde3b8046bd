"""The host records of the WPG filter module (include/wpgfilter/host_records.h) and the kernel's
row copier's context as ctypes structures.

The layouts are the 64-bit ones; every offset the module reads or writes is checked below,
so a mismatch fails the import instead of corrupting memory.
"""
import ctypes
from ctypes import (CFUNCTYPE, POINTER, Structure, c_char_p, c_int32, c_uint8, c_uint16,
                    c_uint32, c_void_p, sizeof)

HostValue = ctypes.c_size_t

# RowLayout a load writes once its header scan succeeded.
ROW_LAYOUT_TOP_FIRST = 1


class BitmapDescriptor(Structure):
    _fields_ = [
        ("HostHead", c_uint8 * 12),
        ("Width", c_int32),
        ("Height", c_int32),
        ("BitsPerPixel", c_int32),
        ("HostMiddle", c_uint8 * 16),
        ("ColorCount", c_int32),
        ("HostGap", c_uint8 * 4),
        ("RowLayout", c_int32),
        ("OrderCode", c_int32),
        ("HostTail", c_uint8 * 16),
        ("XResolution", c_int32),
        ("YResolution", c_int32),
    ]


class TargetBitmap(Structure):
    """A load's target: the descriptor first, then the palette storage KernelSetPalette fills
    (blue, green, red, 0 per entry), as in platform/host/host_bitmap.h."""
    _fields_ = [
        ("descriptor", BitmapDescriptor),
        ("palette", (c_uint8 * 4) * 256),
        ("palette_entries", c_int32),
    ]


class PaletteBlock(Structure):
    _fields_ = [("HostHead", c_uint8 * 8), ("Entries", (c_uint8 * 4) * 256)]


class FileInfoRecord(Structure):
    _fields_ = [
        ("HostHead", c_uint8 * 4),
        ("FormatCode", c_int32),
        ("HostMiddle", c_uint8 * 32),
        ("Width", c_int32),
        ("Height", c_int32),
        ("BitsPerPixel", c_int32),
        ("HostGap", c_uint8 * 4),
        ("ImageSize", c_uint32),
        ("CompressionName", c_uint16 * 11),
        ("HostGap2", c_uint8 * 34),
        ("XResolution", c_int32),
        ("YResolution", c_int32),
    ]


RowCallback = CFUNCTYPE(c_int32, HostValue, POINTER(BitmapDescriptor), c_void_p, c_int32,
                        c_int32, c_int32, HostValue)
# The double pointers (work, state, row buffer, palette) are written through as addresses.
PrepareRows = CFUNCTYPE(c_int32, c_void_p, c_void_p, c_int32, c_void_p, c_void_p, c_int32,
                        HostValue, HostValue, c_void_p)
FetchRow = CFUNCTYPE(c_int32, c_void_p, c_void_p, c_void_p, c_int32, c_int32, HostValue,
                     HostValue, HostValue, c_void_p)
ReleaseRows = CFUNCTYPE(c_int32, c_void_p, c_void_p, c_void_p, c_void_p, c_void_p)


class RowCopy(Structure):
    """The context of the kernel's row copier, KernelCopyRow (wpgfilter/row_copy.h)."""
    _fields_ = [("pixels", c_void_p), ("row_bytes", c_uint32), ("rows", c_int32),
                ("copied", c_int32), ("delivered", c_int32)]


class InfoRequest(Structure):
    _fields_ = [("HostHead", c_uint8 * 4), ("FileHandle", c_int32),
                ("FileInfo", POINTER(FileInfoRecord))]


class LoadRequest(Structure):
    _fields_ = [
        ("FileName", c_char_p),
        ("Bitmap", POINTER(BitmapDescriptor)),
        ("HostHead", c_uint8 * 4),
        ("RowCallback", RowCallback),
        ("CallbackData", HostValue),
        ("HostMiddle", c_uint8 * 32),
        ("ReadBufferSize", c_uint32),
        ("HostTail", c_uint8 * 32),
        ("CallbackContext", HostValue),
    ]


class SaveRequest(Structure):
    _pack_ = 1
    _fields_ = [
        ("FileName", c_char_p),
        ("Bitmap", POINTER(BitmapDescriptor)),
        ("FileDepth", c_int32),
        ("HostHead", c_uint8 * 4),
        ("RowSourceState", HostValue),
        ("RowSourceParamA", HostValue),
        ("RowSourceParamB", HostValue),
        ("HostMiddle", c_uint8 * 1921),
        ("PrepareRows", PrepareRows),
        ("ReleaseRows", ReleaseRows),
        ("FetchRow", FetchRow),
    ]


def _check_layout():
    if sizeof(c_void_p) != 8:
        raise ImportError("pillow_wpg needs a 64-bit Python: the module's records are laid out for it")
    expected = {
        BitmapDescriptor: (0x50, {"Width": 0x0C, "Height": 0x10, "BitsPerPixel": 0x14,
                                  "ColorCount": 0x28, "RowLayout": 0x30, "OrderCode": 0x34,
                                  "XResolution": 0x48, "YResolution": 0x4C}),
        PaletteBlock: (8 + 1024, {"Entries": 8}),
        FileInfoRecord: (0x7C, {"FormatCode": 0x04, "Width": 0x28, "Height": 0x2C,
                                "BitsPerPixel": 0x30, "ImageSize": 0x38, "CompressionName": 0x3C,
                                "XResolution": 0x74, "YResolution": 0x78}),
        RowCopy: (0x18, {"pixels": 0x00, "row_bytes": 0x08, "rows": 0x0C, "copied": 0x10,
                         "delivered": 0x14}),
        InfoRequest: (0x10, {"FileHandle": 0x04, "FileInfo": 0x08}),
        LoadRequest: (0x78, {"FileName": 0x00, "Bitmap": 0x08, "RowCallback": 0x18,
                             "CallbackData": 0x20, "ReadBufferSize": 0x48, "CallbackContext": 0x70}),
        SaveRequest: (0x7C9, {"FileName": 0x00, "Bitmap": 0x08, "FileDepth": 0x10,
                              "RowSourceState": 0x18, "RowSourceParamA": 0x20,
                              "RowSourceParamB": 0x28, "PrepareRows": 0x7B1,
                              "ReleaseRows": 0x7B9, "FetchRow": 0x7C1}),
    }
    for record, (size, offsets) in expected.items():
        if sizeof(record) != size:
            raise ImportError(f"{record.__name__} is {sizeof(record)} bytes, not {size}")
        for field, offset in offsets.items():
            if getattr(record, field).offset != offset:
                raise ImportError(f"{record.__name__}.{field} at {getattr(record, field).offset:#x}")
    if TargetBitmap.palette.offset != 0x50:
        raise ImportError("TargetBitmap.palette must follow the descriptor")


_check_layout()
