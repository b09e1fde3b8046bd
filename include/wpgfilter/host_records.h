// The records and functions that cross the boundary between the host and the module.
//
// Contract: the host owns every record; the module only reads request records and writes
// only the fields of a FileInfoRecord and a load's target BitmapDescriptor that the
// comments mark "written". Bytes named Host* belong to the host: the module never reads
// or writes them. Every integer field is 32 bits, little-endian. In a 32-bit build the
// offsets are those of the 32-bit host and are checked below; in a 64-bit build pointers,
// function addresses and opaque host values widen to 8 bytes, integers stay 32-bit, the
// field order stays, and SaveRequest stays byte-packed (offsets in the tables, also checked).
#ifndef WPG_FILTER_HOST_RECORDS_H
#define WPG_FILTER_HOST_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#include "wpgfilter/call_convention.h"

#ifdef __cplusplus
extern "C" {
#endif

// An opaque value of the host's, passed through or kept but never interpreted.
typedef uintptr_t HostValue;

// BitmapDescriptor: the host's description of an image in memory (same layout in 32 and 64 bits).
//   offset  size  field          load             save
//   0x00    12    host
//   0x0C     4    Width          read             read (work descriptor)
//   0x10     4    Height         read             read (source, work descriptor)
//   0x14     4    BitsPerPixel   read             read (work descriptor)
//   0x18    16    host
//   0x28     4    ColorCount     written, read    read (work descriptor, depth < 8)
//   0x2C     4    host
//   0x30     4    RowLayout      written (1)      read (source: 4 = bottom row first)
//   0x34     4    OrderCode      read, written    -
//   0x38    16    host
//   0x48     4    XResolution    written          read (low 16 bits)
//   0x4C     4    YResolution    written          read (low 16 bits)
typedef struct BitmapDescriptor {
    uint8_t HostHead[12];
    int32_t Width;
    int32_t Height;
    int32_t BitsPerPixel;
    uint8_t HostMiddle[16];
    int32_t ColorCount;
    uint8_t HostGap[4];
    int32_t RowLayout;
    int32_t OrderCode;
    uint8_t HostTail[16];
    int32_t XResolution;
    int32_t YResolution;
} BitmapDescriptor;

// PaletteBlock: handed out by PrepareRows; entry i is blue, green, red, unused.
//   offset   size  field
//   0         8    host
//   8 + 4i    4    entry i: blue, green, red, unused (i = 0..255)
typedef struct PaletteBlock {
    uint8_t HostHead[8];
    uint8_t Entries[256][4];
} PaletteBlock;

enum { PALETTE_BLUE = 0, PALETTE_GREEN = 1, PALETTE_RED = 2 };

// FileInfoRecord: filled by fltInfo, and only when it returns 1 (same layout in 32 and 64 bits).
//   offset  size  field
//   0x04     4    FormatCode (54)
//   0x28     4    Width
//   0x2C     4    Height
//   0x30     4    BitsPerPixel
//   0x38     4    ImageSize, unsigned
//   0x3C    22    CompressionName, UTF-16LE "Run Length" and its NUL
//   0x74     4    XResolution
//   0x78     4    YResolution
typedef struct FileInfoRecord {
    uint8_t HostHead[4];
    int32_t FormatCode;
    uint8_t HostMiddle[32];
    int32_t Width;
    int32_t Height;
    int32_t BitsPerPixel;
    uint8_t HostGap[4];
    uint32_t ImageSize;
    uint16_t CompressionName[11];
    uint8_t HostGap2[34];
    int32_t XResolution;
    int32_t YResolution;
} FileInfoRecord;

// RowCallback flags: ROW_FLAGS_ALWAYS on every row, plus ROW_FLAG_FIRST on row 0 and
// ROW_FLAG_LAST on the row whose index is the target's Height - 1.
enum { ROW_FLAGS_ALWAYS = 3, ROW_FLAG_FIRST = 4, ROW_FLAG_LAST = 8 };
// RowLayout values: a load writes ROW_LAYOUT_TOP_FIRST; a save fetches a source whose
// RowLayout is ROW_LAYOUT_BOTTOM_FIRST from its last row up, any other from row 0 down.
enum { ROW_LAYOUT_TOP_FIRST = 1, ROW_LAYOUT_BOTTOM_FIRST = 4 };

// Host functions. RowCallback: flags as above; the row pointer is valid only during the
// call. A result other than 1 stops the load.
typedef int32_t (WPG_CALL *RowCallbackFunction)(HostValue context, BitmapDescriptor* bitmap,
                                                const uint8_t* row, int32_t flags,
                                                int32_t row_index, int32_t row_count,
                                                HostValue data);
// PrepareRows: sets *work, *row_buffer and *palette; 1 or more is ready.
typedef int32_t (WPG_CALL *PrepareRowsFunction)(BitmapDescriptor* source, BitmapDescriptor** work,
                                                int32_t depth, HostValue* state,
                                                uint8_t** row_buffer, int32_t row_count,
                                                HostValue param_a, HostValue param_b,
                                                PaletteBlock** palette);
// FetchRow: fills row_buffer with source row row_index at the work depth; exactly 1 is success.
typedef int32_t (WPG_CALL *FetchRowFunction)(BitmapDescriptor* source, BitmapDescriptor* work,
                                             uint8_t* row_buffer, int32_t row_index,
                                             int32_t row_count, HostValue state,
                                             HostValue param_a, HostValue param_b,
                                             PaletteBlock* palette);
// ReleaseRows: gives back what PrepareRows handed out; its result is not used.
typedef int32_t (WPG_CALL *ReleaseRowsFunction)(BitmapDescriptor* source, BitmapDescriptor** work,
                                                HostValue* state, uint8_t** row_buffer,
                                                PaletteBlock** palette);

// InfoRequest, given to fltInfo (only read).
//   32-bit: 0x04 FileHandle, 0x08 FileInfo             (12 bytes)
//   64-bit: 0x04 FileHandle, 0x08 FileInfo             (16 bytes)
typedef struct InfoRequest {
    uint8_t HostHead[4];
    int32_t FileHandle;
    FileInfoRecord* FileInfo;
} InfoRequest;

// LoadRequest, given to fltLoad (only read).
//   field            32-bit  64-bit
//   FileName         0x00    0x00
//   Bitmap           0x04    0x08
//   RowCallback      0x0C    0x18
//   CallbackData     0x10    0x20
//   ReadBufferSize   0x34    0x48   unsigned
//   CallbackContext  0x58    0x70
//   (size)           0x5C    0x78
typedef struct LoadRequest {
    const char* FileName;
    BitmapDescriptor* Bitmap;
    uint8_t HostHead[4];
    RowCallbackFunction RowCallback;
    HostValue CallbackData;
    uint8_t HostMiddle[32];
    uint32_t ReadBufferSize;
    uint8_t HostTail[32];
    HostValue CallbackContext;
} LoadRequest;

// SaveRequest, given to fltSave (only read); byte-packed, so the function addresses sit at
// odd offsets and are read unaligned.
//   field            32-bit         64-bit
//   FileName         0x00           0x00
//   Bitmap           0x04           0x08
//   FileDepth        0x08           0x10
//   RowSourceState   0x10           0x18
//   RowSourceParamA  0x14           0x20
//   RowSourceParamB  0x18           0x28
//   PrepareRows      0x79D (1949)   0x7B1 (1969)
//   ReleaseRows      0x7A1 (1953)   0x7B9 (1977)
//   FetchRow         0x7A5 (1957)   0x7C1 (1985)
//   (size)           0x7A9          0x7C9
#pragma pack(push, 1)
typedef struct SaveRequest {
    const char* FileName;
    BitmapDescriptor* Bitmap;
    int32_t FileDepth;
    uint8_t HostHead[4];
    HostValue RowSourceState;
    HostValue RowSourceParamA;
    HostValue RowSourceParamB;
    uint8_t HostMiddle[1921];
    PrepareRowsFunction PrepareRows;
    ReleaseRowsFunction ReleaseRows;
    FetchRowFunction FetchRow;
} SaveRequest;
#pragma pack(pop)

#ifdef __cplusplus
}  // extern "C"
#endif

// The layout checks, in C++, C11 and C99 alike (C99 by an array of negative size).
#if defined(__cplusplus)
#define WPG_ABI_CHECK(condition, name) static_assert(condition, #name)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define WPG_ABI_CHECK(condition, name) _Static_assert(condition, #name)
#else
#define WPG_ABI_CHECK(condition, name) typedef char wpg_abi_check_##name[(condition) ? 1 : -1]
#endif
#define WPG_AT(record, field, offset) WPG_ABI_CHECK(offsetof(record, field) == (offset), record##_##field)
#define WPG_SIZE(record, size) WPG_ABI_CHECK(sizeof(record) == (size), record##_size)

WPG_AT(BitmapDescriptor, Width, 0x0C);
WPG_AT(BitmapDescriptor, Height, 0x10);
WPG_AT(BitmapDescriptor, BitsPerPixel, 0x14);
WPG_AT(BitmapDescriptor, ColorCount, 0x28);
WPG_AT(BitmapDescriptor, RowLayout, 0x30);
WPG_AT(BitmapDescriptor, OrderCode, 0x34);
WPG_AT(BitmapDescriptor, XResolution, 0x48);
WPG_AT(BitmapDescriptor, YResolution, 0x4C);
WPG_SIZE(BitmapDescriptor, 0x50);

WPG_AT(PaletteBlock, Entries, 8);
WPG_SIZE(PaletteBlock, 8 + 1024);

WPG_AT(FileInfoRecord, FormatCode, 0x04);
WPG_AT(FileInfoRecord, Width, 0x28);
WPG_AT(FileInfoRecord, Height, 0x2C);
WPG_AT(FileInfoRecord, BitsPerPixel, 0x30);
WPG_AT(FileInfoRecord, ImageSize, 0x38);
WPG_AT(FileInfoRecord, CompressionName, 0x3C);
WPG_AT(FileInfoRecord, XResolution, 0x74);
WPG_AT(FileInfoRecord, YResolution, 0x78);
WPG_SIZE(FileInfoRecord, 0x7C);

#if UINTPTR_MAX == 0xFFFFFFFFu
WPG_AT(InfoRequest, FileHandle, 0x04);
WPG_AT(InfoRequest, FileInfo, 0x08);
WPG_SIZE(InfoRequest, 0x0C);

WPG_AT(LoadRequest, FileName, 0x00);
WPG_AT(LoadRequest, Bitmap, 0x04);
WPG_AT(LoadRequest, RowCallback, 0x0C);
WPG_AT(LoadRequest, CallbackData, 0x10);
WPG_AT(LoadRequest, ReadBufferSize, 0x34);
WPG_AT(LoadRequest, CallbackContext, 0x58);
WPG_SIZE(LoadRequest, 0x5C);

WPG_AT(SaveRequest, FileName, 0x00);
WPG_AT(SaveRequest, Bitmap, 0x04);
WPG_AT(SaveRequest, FileDepth, 0x08);
WPG_AT(SaveRequest, RowSourceState, 0x10);
WPG_AT(SaveRequest, RowSourceParamA, 0x14);
WPG_AT(SaveRequest, RowSourceParamB, 0x18);
WPG_AT(SaveRequest, PrepareRows, 0x79D);
WPG_AT(SaveRequest, ReleaseRows, 0x7A1);
WPG_AT(SaveRequest, FetchRow, 0x7A5);
WPG_SIZE(SaveRequest, 0x7A9);
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
WPG_AT(InfoRequest, FileHandle, 0x04);
WPG_AT(InfoRequest, FileInfo, 0x08);
WPG_SIZE(InfoRequest, 0x10);

WPG_AT(LoadRequest, FileName, 0x00);
WPG_AT(LoadRequest, Bitmap, 0x08);
WPG_AT(LoadRequest, RowCallback, 0x18);
WPG_AT(LoadRequest, CallbackData, 0x20);
WPG_AT(LoadRequest, ReadBufferSize, 0x48);
WPG_AT(LoadRequest, CallbackContext, 0x70);
WPG_SIZE(LoadRequest, 0x78);

WPG_AT(SaveRequest, FileName, 0x00);
WPG_AT(SaveRequest, Bitmap, 0x08);
WPG_AT(SaveRequest, FileDepth, 0x10);
WPG_AT(SaveRequest, RowSourceState, 0x18);
WPG_AT(SaveRequest, RowSourceParamA, 0x20);
WPG_AT(SaveRequest, RowSourceParamB, 0x28);
WPG_AT(SaveRequest, PrepareRows, 0x7B1);
WPG_AT(SaveRequest, ReleaseRows, 0x7B9);
WPG_AT(SaveRequest, FetchRow, 0x7C1);
WPG_SIZE(SaveRequest, 0x7C9);
#endif

#undef WPG_SIZE
#undef WPG_AT
#undef WPG_ABI_CHECK

#endif
