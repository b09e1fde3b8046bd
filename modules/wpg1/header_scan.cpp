#include "modules/wpg1/header_scan.h"

#include "wpgfilter/kernel_services.h"
#include "modules/common/field_read.h"
#include "modules/wpg1/wpg_layout.h"

namespace {

// The file stands on the first payload byte of a color-map record. The entries read are
// governed by the count, not by the record's length; indices from 256 on are not read.
bool CollectColorMap(int32_t handle, WpgImageInfo* info) {
    uint16_t first_index, count;
    if (!ReadWord(handle, &first_index) || !ReadWord(handle, &count)) return false;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t index = (uint32_t)first_index + k;
        if (index >= WPG_PALETTE_ENTRIES) break;
        for (int channel = 0; channel < 3; ++channel) {
            if (!ReadExact(handle, &info->Palette[index][channel], 1)) return false;
        }
    }
    uint32_t reach = (uint32_t)first_index + count;
    if (reach > WPG_PALETTE_ENTRIES) reach = WPG_PALETTE_ENTRIES;
    if ((int32_t)reach > info->PaletteCount) info->PaletteCount = (int32_t)reach;
    return true;
}

}  // namespace

int ScanWpgHeader(int32_t handle, WpgImageInfo* info, int collect_palette) {
    uint8_t header[WPG_HEADER_SIZE];
    if (!ReadExact(handle, header, WPG_HEADER_SIZE)) return 0;
    for (int i = 0; i < 4; ++i) {
        if (header[i] != kWpgSignature[i]) return 0;
    }
    if (header[WPG_VERSION_OFFSET] != WPG_FORMAT_VERSION) return 0;
    info->PaletteCount = 0;

    for (;;) {
        uint8_t type;
        if (!ReadExact(handle, &type, 1)) return 0;
        if (type == WPG_RECORD_END) return 0;
        // The offset of the length field; a kernel that cannot say where it stands ends the walk.
        int32_t length_offset = KernelSeek(handle, 0, KERNEL_SEEK_CURRENT);
        if (length_offset < 0) return 0;
        uint32_t length, field_size;
        if (!ReadLength(handle, &length, &field_size)) return 0;
        if (collect_palette && type == WPG_RECORD_COLOR_MAP) {
            if (!CollectColorMap(handle, info)) return 0;
        }
        if (type == WPG_RECORD_BITMAP) break;
        if (type == WPG_RECORD_PLACED_BITMAP) {
            KernelSeek(handle, WPG_PLACED_BITMAP_SKIP, KERNEL_SEEK_CURRENT);
            break;
        }
        uint64_t next = (uint64_t)(uint32_t)length_offset + field_size + length;
        if (next > 0x7FFFFFFFu) return 0;  // beyond what a signed seek offset reaches
        KernelSeek(handle, (int32_t)next, KERNEL_SEEK_START);
    }

    uint16_t fields[5];
    for (int i = 0; i < 5; ++i) {
        if (!ReadWord(handle, &fields[i])) return 0;
    }
    info->Width = fields[0];
    info->Height = fields[1];
    info->Depth = fields[2];
    info->XResolution = fields[3];
    info->YResolution = fields[4];
    return 1;
}
