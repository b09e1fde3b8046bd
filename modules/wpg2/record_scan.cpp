#include "modules/wpg2/record_scan.h"

#include "wpgfilter/kernel_services.h"
#include "modules/common/field_read.h"
#include "modules/wpg2/wpg2_layout.h"

namespace {

// The farthest offset a seek from the start can name.
const uint64_t kSeekReach = 0x7FFFFFFFu;

// The file and where the scanner stands in it: every read is exact, so the position is known
// without asking the kernel.
struct Walk {
    int32_t handle;
    uint64_t position;
};

bool ReadExact(Walk* walk, uint8_t* bytes, uint32_t count) {
    if (!::ReadExact(walk->handle, bytes, count)) return false;
    walk->position += count;
    return true;
}

bool ReadWord(Walk* walk, uint16_t* word) {
    if (!::ReadWord(walk->handle, word)) return false;
    walk->position += 2;
    return true;
}

// An extension or length field: one, three or five bytes.
bool ReadVariable(Walk* walk, uint32_t* value) {
    uint32_t field_size;
    if (!ReadLength(walk->handle, value, &field_size)) return false;
    walk->position += field_size;
    return true;
}

// Moves to offset unless the scanner stands there already; a seek that lands elsewhere ends the walk.
bool MoveTo(Walk* walk, uint64_t offset) {
    if (offset == walk->position) return true;
    if (offset > kSeekReach) return false;
    if (KernelSeek(walk->handle, (int32_t)offset, KERNEL_SEEK_START) != (int32_t)offset) return false;
    walk->position = offset;
    return true;
}

// The scanner stands on the payload of a Color_Palette record of length bytes. One too short
// for its head defines nothing, so that a load and a query judge a file alike.
bool MergePalette(Walk* walk, uint32_t length, Wpg2ImageInfo* info) {
    if (length < WPG2_PALETTE_HEAD_SIZE) return true;
    uint16_t first, count;
    if (!ReadWord(walk, &first) || !ReadWord(walk, &count)) return false;
    uint32_t entries = (length - WPG2_PALETTE_HEAD_SIZE) / WPG2_PALETTE_ENTRY_SIZE;
    if (count < entries) entries = count;
    const uint32_t room = first < WPG2_PALETTE_ENTRIES ? WPG2_PALETTE_ENTRIES - first : 0;
    if (room < entries) entries = room;
    // A quarter of the palette a read, so that the stack holds no more than that.
    uint8_t bytes[64 * WPG2_PALETTE_ENTRY_SIZE];
    for (uint32_t done = 0; done < entries;) {
        const uint32_t chunk = entries - done < 64 ? entries - done : 64;
        if (!ReadExact(walk, bytes, chunk * WPG2_PALETTE_ENTRY_SIZE)) return false;
        for (uint32_t k = 0; k < chunk; ++k) {
            uint8_t* color = info->Palette[first + done + k];
            color[0] = bytes[k * WPG2_PALETTE_ENTRY_SIZE];
            color[1] = bytes[k * WPG2_PALETTE_ENTRY_SIZE + 1];
            color[2] = bytes[k * WPG2_PALETTE_ENTRY_SIZE + 2];
        }
        done += chunk;
    }
    ++info->PaletteRecords;
    return true;
}

// The scanner stands on the payload of a Bitmap record: its last four bytes are the resolution.
bool ReadResolution(Walk* walk, uint64_t payload_end, uint32_t length, Wpg2ImageInfo* info) {
    info->XResolution = 0;
    info->YResolution = 0;
    if (length < WPG2_BITMAP_RESOLUTION_SIZE) return true;
    if (!MoveTo(walk, payload_end - WPG2_BITMAP_RESOLUTION_SIZE)) return false;
    return ReadWord(walk, &info->XResolution) && ReadWord(walk, &info->YResolution);
}

}  // namespace

int ScanWpg2File(int32_t handle, Wpg2ImageInfo* info, int collect_palette) {
    Walk walk = {handle, 0};
    uint8_t header[WPG2_HEADER_SIZE];
    if (!ReadExact(&walk, header, WPG2_HEADER_SIZE)) return 0;
    for (int i = 0; i < 4; ++i) {
        if (header[i] != kWpgSignature[i]) return 0;
    }
    if (header[WPG2_VERSION_OFFSET] != WPG2_FORMAT_VERSION) return 0;
    const uint64_t first_record = Wpg2Get32(header + WPG2_FIRST_RECORD_OFFSET);
    if (first_record < WPG2_HEADER_SIZE || !MoveTo(&walk, first_record)) return 0;
    info->PaletteRecords = 0;
    info->XResolution = 0;
    info->YResolution = 0;

    for (;;) {
        uint8_t class_and_type[2];
        if (!ReadExact(&walk, class_and_type, 2)) return 0;
        const uint8_t type = class_and_type[1];
        uint32_t extension, length;
        if (!ReadVariable(&walk, &extension) || !ReadVariable(&walk, &length)) return 0;
        const uint64_t payload_end = walk.position + length;
        if (payload_end > kSeekReach) return 0;
        if (type == WPG2_RECORD_END) return 0;
        if (type == WPG2_RECORD_BITMAP_DATA) {
            if (length < WPG2_BITMAP_FIELDS_SIZE) return 0;
            uint8_t fields[WPG2_BITMAP_FIELDS_SIZE];
            if (!ReadExact(&walk, fields, WPG2_BITMAP_FIELDS_SIZE)) return 0;
            info->Width = WpgGet16(fields);
            info->Height = WpgGet16(fields + 2);
            info->DepthCode = fields[4];
            info->Compression = fields[5];
            info->DataLength = length - WPG2_BITMAP_FIELDS_SIZE;
            return 1;
        }
        if (type == WPG2_RECORD_COLOR_PALETTE && collect_palette) {
            if (!MergePalette(&walk, length, info)) return 0;
        } else if (type == WPG2_RECORD_BITMAP) {
            if (!ReadResolution(&walk, payload_end, length, info)) return 0;
        }
        if (!MoveTo(&walk, payload_end)) return 0;
    }
}
