// A small host: for each WPG file, the information query through a handle the host opened,
// then a load into a bitmap of ours, and a summary of what arrived.
#include <stdio.h>
#include <string.h>

#include "wpgfilter/exports.h"
#include "wpgfilter/kernel_services.h"
#include "wpgfilter/result_codes.h"
#include "platform/host/host_bitmap.h"
#include "modules/wpg1/wpg_layout.h"

static int Show(const char* path) {
    int32_t handle = KernelOpen(path, KERNEL_OPEN_READ, KERNEL_PERMISSION_READ);
    if (handle == -1) {
        printf("%s: cannot open\n", path);
        return 1;
    }
    FileInfoRecord info;
    memset(&info, 0, sizeof info);
    InfoRequest query;
    memset(&query, 0, sizeof query);
    query.FileHandle = handle;
    query.FileInfo = &info;
    int32_t result = fltInfo(&query);
    KernelClose(handle);
    if (result != RESULT_SUCCESS) {
        printf("%s: not a WPG raster file (%d)\n", path, result);
        return 1;
    }
    HostBitmap bitmap;
    if (!HostBitmapInit(&bitmap, info.Width, info.Height, info.BitsPerPixel)) return 1;
    LoadRequest load;
    memset(&load, 0, sizeof load);
    load.FileName = path;
    load.Bitmap = &bitmap.descriptor;
    load.RowCallback = HostStoreRow;
    load.ReadBufferSize = 65536;
    result = fltLoad(&load);
    uint32_t checksum = 0;
    for (int32_t y = 0; y < bitmap.pixel_rows; ++y) {
        const uint8_t* row = HostBitmapRow(&bitmap, y);
        for (int32_t x = 0; x < bitmap.pixel_stride; ++x) checksum = checksum * 31 + row[x];
    }
    printf("%s: %d x %d, %d bits, %u bytes, %d colors, %d x %d dpi; load %d, %d rows, checksum %08x\n",
           path, info.Width, info.Height, info.BitsPerPixel, info.ImageSize,
           bitmap.descriptor.ColorCount, info.XResolution, info.YResolution, result,
           bitmap.rows_delivered, checksum);
    HostBitmapFree(&bitmap);
    return result == RESULT_SUCCESS ? 0 : 1;
}

int main(int argc, char** argv) {
    int failures = 0;
    for (int i = 1; i < argc; ++i) failures += Show(argv[i]);
    return failures == 0 ? 0 : 1;
}
