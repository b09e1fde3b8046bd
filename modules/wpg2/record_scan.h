// The record scanner: validates the header, walks the records from the first one the header
// names to the first Bitmap_Data record, optionally merging the Color_Palette records before
// it in file order, keeps the resolution of the last Bitmap record before it, and reads the
// bitmap's fields.
//
// Contract: the file stands on its first byte. On success the kernel's position is the first
// byte of row data (the scanner reads field by field, never ahead) and DataLength says how
// many bytes of it the record holds. Depth code and compression are as the file states them:
// the scanner does not judge them. Every offset of the walk stays below the 2^31 that
// KernelSeek's signed offset reaches, and the walk only moves forward, so no file can make it
// loop. On failure the record and the position are of no use.
#ifndef WPG_WPG2_RECORD_SCAN_H
#define WPG_WPG2_RECORD_SCAN_H

#include <stdint.h>

typedef struct Wpg2ImageInfo {
    uint32_t Width;
    uint32_t Height;
    uint32_t DepthCode;       // 1, 2, 3, 4 for 1, 2, 4, 8 bits; anything as the file states it
    uint32_t Compression;     // 0 none, 1 run length; anything as the file states it
    uint32_t DataLength;      // bytes of row data in the Bitmap_Data record
    uint16_t XResolution;     // from the last Bitmap record before the data; 0 without one
    uint16_t YResolution;
    int32_t PaletteRecords;   // Color_Palette records merged (0 when not collecting)
    uint8_t Palette[256][3];  // red, green, blue; entries no record defined are left as they were
} Wpg2ImageInfo;

// Returns 1 on success, 0 on failure.
int ScanWpg2File(int32_t handle, Wpg2ImageInfo* info, int collect_palette);

#endif
