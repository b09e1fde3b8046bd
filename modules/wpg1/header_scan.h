// The header scanner: validates the header, walks the records to the first bitmap (or placed
// bitmap) record, optionally merges the color maps before it, and reads the bitmap's fields.
//
// Contract: the file stands on its first byte. On success every field but the Palette entries
// that no color map defined is set, and the kernel's position is the first byte of row data:
// the scanner reads field by field and never ahead. On failure the record and position are
// of no use. Every offset of the walk is checked against the 2^31 - 1 that KernelSeek's signed
// offset reaches, and the walk only ever moves forward, so no file can make it loop.
#ifndef WPG_READER_HEADER_SCAN_H
#define WPG_READER_HEADER_SCAN_H

#include <stdint.h>

typedef struct WpgImageInfo {
    uint32_t Width;
    uint32_t Height;
    uint32_t Depth;          // as the file states it; the scanner does not judge it
    int32_t PaletteCount;    // entries the color maps cover, 0 to 256
    uint16_t XResolution;
    uint16_t YResolution;
    uint8_t Palette[256][3]; // red, green, blue, as the file holds them
} WpgImageInfo;

// Returns 1 on success, 0 on failure.
int ScanWpgHeader(int32_t handle, WpgImageInfo* info, int collect_palette);

#endif
