// A host built against an installed copy through pkg-config (wpgfilter.pc): it links only the
// kernel, loads the module from the installed moduledir, and reads a WPG file's bytes from a
// memory file: fltInfo, then fltLoad counting rows and colors.
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "wpgfilter/exports.h"
#include "wpgfilter/kernel_services.h"
#include "wpgfilter/result_codes.h"
#include "platform/host/host_bitmap.h"
#include "wpgfilter/memory_files.h"

static int32_t WPG_CALL CountRow(HostValue context, BitmapDescriptor*, const uint8_t*, int32_t,
                                 int32_t, int32_t, HostValue) {
    ++*(int32_t*)context;
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    void* module = dlopen(argv[1], RTLD_NOW);
    if (module == nullptr) return fprintf(stderr, "%s\n", dlerror()), 1;
    FltInfoFunction info_entry = (FltInfoFunction)dlsym(module, "fltInfo");
    FltLoadFunction load_entry = (FltLoadFunction)dlsym(module, "fltLoad");
    FILE* file = fopen(argv[2], "rb");
    if (info_entry == nullptr || load_entry == nullptr || file == nullptr) return 1;
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    size_t count;
    while ((count = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + count);
    fclose(file);
    if (KernelMemoryFileAdd("installed:file", bytes.data(), (uint32_t)bytes.size(), KERNEL_MEMORY_FILE_COMPLETE) != 1) return 1;

    FileInfoRecord info;
    memset(&info, 0, sizeof info);
    InfoRequest query;
    memset(&query, 0, sizeof query);
    query.FileHandle = KernelOpen("installed:file", KERNEL_OPEN_READ, KERNEL_PERMISSION_READ);
    query.FileInfo = &info;
    int32_t result = info_entry(&query);
    KernelClose(query.FileHandle);
    if (result != RESULT_SUCCESS) return fprintf(stderr, "fltInfo: %d\n", result), 1;

    HostBitmap target;
    memset(&target, 0, sizeof target);
    target.descriptor.Width = info.Width;
    target.descriptor.Height = info.Height;
    target.descriptor.BitsPerPixel = info.BitsPerPixel;
    int32_t rows = 0;
    LoadRequest load;
    memset(&load, 0, sizeof load);
    load.FileName = "installed:file";
    load.Bitmap = &target.descriptor;
    load.RowCallback = CountRow;
    load.CallbackContext = (HostValue)&rows;
    load.ReadBufferSize = 65536;
    result = load_entry(&load);
    KernelMemoryFileRemove("installed:file");
    printf("%d x %d, %d bits, %d colors; load %d, %d rows\n", info.Width, info.Height, info.BitsPerPixel,
           target.palette_entries, result, rows);
    return result == RESULT_SUCCESS && rows == info.Height ? 0 : 1;
}
