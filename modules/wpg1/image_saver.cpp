#include "modules/wpg1/image_saver.h"

#include <string.h>

#include "modules/common/block_alloc.h"
#include "wpgfilter/kernel_services.h"
#include "wpgfilter/result_codes.h"
#include "modules/wpg1/wpg_layout.h"
#include "modules/wpg1/output_buffer.h"
#include "modules/wpg1/row_encoder.h"

namespace {

// The head of a saved file, built in the output buffer (buffer offsets are file offsets):
//   offset          size        content
//   0               16          header
//   16              8           start record: 0F 06 01 00, width, height
//   24              P - 24      color map: 0E, length, first index 0, count, red green blue each
//   P               6           bitmap record: 0B FF and four length bytes (zero until the end)
//   P + 6           10          width, height, depth, x resolution, y resolution
//   P + 16                      the first packet
// P is 800 at depth 8 (always 256 colors), 30 + 3 x count with a short length, 32 + 3 x count
// when more than 83 colors need the medium length.
enum {
    START_RECORD_OFFSET = 16,
    COLOR_MAP_OFFSET = 24,
    SHORT_FORM_MAX_COLORS = (WPG_LENGTH_SHORT_MAX - WPG_COLOR_MAP_HEAD_SIZE) / 3,  // 83
    MAX_DIMENSION = 0xFFFF
};

// Writes the head; returns the offset of the bitmap record's four length bytes.
uint32_t BuildHead(uint8_t* bytes, const BitmapDescriptor* work, const PaletteBlock* palette) {
    memset(bytes, 0, 40);
    memcpy(bytes, kWpgHeader, WPG_HEADER_SIZE);

    uint8_t* start = bytes + START_RECORD_OFFSET;
    start[0] = WPG_RECORD_START;
    start[1] = 6;
    start[2] = 0x01;
    start[3] = 0x00;
    WpgPut16(start + 4, (uint32_t)work->Width);
    WpgPut16(start + 6, (uint32_t)work->Height);

    // Depth 8 always carries 256 colors; 1 and 4 carry ColorCount, 0 to 256.
    int32_t count = work->BitsPerPixel == 8 ? WPG_PALETTE_ENTRIES : work->ColorCount;
    if (count < 0) count = 0;
    if (count > WPG_PALETTE_ENTRIES) count = WPG_PALETTE_ENTRIES;
    const uint32_t payload = WPG_COLOR_MAP_HEAD_SIZE + 3 * (uint32_t)count;
    uint8_t* cursor = bytes + COLOR_MAP_OFFSET;
    *cursor++ = WPG_RECORD_COLOR_MAP;
    if (work->BitsPerPixel != 8 && count <= SHORT_FORM_MAX_COLORS) {
        *cursor++ = (uint8_t)payload;
    } else {
        *cursor++ = WPG_LENGTH_ESCAPE;
        WpgPut16(cursor, payload);
        cursor += 2;
    }
    WpgPut16(cursor, 0);
    WpgPut16(cursor + 2, (uint32_t)count);
    cursor += 4;
    for (int32_t i = 0; i < count; ++i) {
        *cursor++ = palette->Entries[i][PALETTE_RED];
        *cursor++ = palette->Entries[i][PALETTE_GREEN];
        *cursor++ = palette->Entries[i][PALETTE_BLUE];
    }

    cursor[0] = WPG_RECORD_BITMAP;
    cursor[1] = WPG_LENGTH_ESCAPE;
    memset(cursor + 2, 0, 4);
    WpgPut16(cursor + 6, (uint32_t)work->Width);
    WpgPut16(cursor + 8, (uint32_t)work->Height);
    WpgPut16(cursor + 10, (uint32_t)work->BitsPerPixel);
    WpgPut16(cursor + 12, (uint32_t)work->XResolution);
    WpgPut16(cursor + 14, (uint32_t)work->YResolution);
    return (uint32_t)(cursor + 2 - bytes);
}

// Fetches every source row in the order of its RowLayout and packs it; returns the result.
int32_t PackRows(const SaveRequest* request, BitmapDescriptor* work, uint8_t* row_buffer,
                 HostValue state, PaletteBlock* palette, OutputBuffer* out, int invert) {
    BitmapDescriptor* const source = request->Bitmap;
    const int32_t height = source->Height;
    if (height <= 0) return RESULT_SUCCESS;  // a negative height fetches no row
    const int32_t stride = WpgStride(work->Width, work->BitsPerPixel);
    const FetchRowFunction fetch_row = request->FetchRow;
    const bool bottom_first = source->RowLayout == ROW_LAYOUT_BOTTOM_FIRST;
    for (int32_t n = 0; n < height; ++n) {
        const int32_t row_index = bottom_first ? height - 1 - n : n;
        const int32_t fetched = fetch_row(source, work, row_buffer, row_index, 1, state,
                                          request->RowSourceParamA, request->RowSourceParamB,
                                          palette);
        if (fetched != 1) return fetched;
        if (!EncodeRow(out, row_buffer, stride, invert)) return RESULT_WRITE_FAILED;
    }
    return RESULT_SUCCESS;
}

// The final flush, the end record and the long length written back. The calls run their
// course whatever a step reports, but a step that did not do its work makes the result a
// write failure: a file whose end record or length did not land is never reported as saved.
int32_t EndFile(OutputBuffer* out, uint32_t length_offset) {
    // Packets that would carry the file past what its offsets reach are never written.
    if ((uint64_t)out->flushed + out->position > kMaxPacketEnd) return RESULT_WRITE_FAILED;
    const int32_t handle = out->handle;
    const uint32_t expected_end = out->flushed + out->position;
    int32_t result = RESULT_SUCCESS;
    if (KernelWrite(handle, out->bytes, out->position) != (int32_t)out->position) {
        result = RESULT_WRITE_FAILED;
    }
    const int32_t packets_end = KernelSeek(handle, 0, KERNEL_SEEK_CURRENT);
    if (packets_end != (int32_t)expected_end) result = RESULT_WRITE_FAILED;
    out->bytes[0] = WPG_RECORD_END;
    out->bytes[1] = 0x00;
    if (KernelWrite(handle, out->bytes, END_RECORD_SIZE) != END_RECORD_SIZE) result = RESULT_WRITE_FAILED;
    if (KernelSeek(handle, (int32_t)length_offset, KERNEL_SEEK_START) != (int32_t)length_offset) {
        result = RESULT_WRITE_FAILED;
    }
    WpgPutLongLength(out->bytes, (uint32_t)packets_end - length_offset - 4);
    if (KernelWrite(handle, out->bytes, 4) != 4) result = RESULT_WRITE_FAILED;
    return result;
}

}  // namespace

int32_t RunImageSave(const SaveRequest* request) {
    const int32_t depth = request->FileDepth;
    if (depth != 1 && depth != 4 && depth != 8) return RESULT_UNSUPPORTED_DEPTH;

    BitmapDescriptor* const source = request->Bitmap;
    const ReleaseRowsFunction release_rows = request->ReleaseRows;
    HostValue state = request->RowSourceState;
    BitmapDescriptor* work = nullptr;
    uint8_t* row_buffer = nullptr;
    PaletteBlock* palette = nullptr;

    const int32_t prepared = request->PrepareRows(source, &work, depth, &state, &row_buffer, 1,
                                                  request->RowSourceParamA,
                                                  request->RowSourceParamB, &palette);
    if (prepared < 1) {
        release_rows(source, &work, &state, &row_buffer, &palette);
        return prepared;
    }
    // Rows at a depth the file cannot state, or sizes its 16-bit fields cannot hold, would
    // give a file whose rows do not match its header: refused before the file is touched.
    const int32_t work_depth = work->BitsPerPixel;
    if (work_depth != 1 && work_depth != 4 && work_depth != 8) {
        release_rows(source, &work, &state, &row_buffer, &palette);
        return RESULT_UNSUPPORTED_DEPTH;
    }
    if (work->Width < 0 || work->Width > MAX_DIMENSION || work->Height < 0 ||
        work->Height > MAX_DIMENSION) {
        release_rows(source, &work, &state, &row_buffer, &palette);
        return RESULT_WRITE_FAILED;
    }

    const int32_t handle = KernelOpen(request->FileName, KERNEL_OPEN_READ_WRITE_CREATE,
                                      KERNEL_PERMISSION_WRITE);
    if (handle == -1) {
        release_rows(source, &work, &state, &row_buffer, &palette);
        return RESULT_CREATE_FAILED;
    }
    const int invert = work_depth == 1 && palette->Entries[0][PALETTE_RED] != 0;

    uint8_t* const bytes = (uint8_t*)AllocBlock(OUTPUT_BUFFER_SIZE);
    if (bytes == nullptr) {
        KernelClose(handle);
        release_rows(source, &work, &state, &row_buffer, &palette);
        return RESULT_NO_MEMORY;
    }

    const uint32_t length_offset = BuildHead(bytes, work, palette);
    OutputBuffer out = {handle, bytes, length_offset + 4 + WPG_BITMAP_FIELDS_SIZE, 0};
    int32_t result = PackRows(request, work, row_buffer, state, palette, &out, invert);
    if (result == RESULT_SUCCESS) result = EndFile(&out, length_offset);

    KernelFree(bytes);
    release_rows(source, &work, &state, &row_buffer, &palette);
    KernelClose(handle);
    return result;
}
