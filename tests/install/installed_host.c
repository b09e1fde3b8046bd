/* A host built against an installed copy through pkg-config (wpgfilter.pc), in the subset of C99
 * that is also C++, so that the one file proves the installed headers in both languages: it
 * links only the kernel, loads the module from the installed moduledir, and reads a WPG file's
 * bytes from a memory file: fltInfo, then fltLoad counting rows and colors. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "wpgfilter/exports.h"
#include "wpgfilter/host_bitmap.h"
#include "wpgfilter/kernel_services.h"
#include "wpgfilter/memory_files.h"
#include "wpgfilter/result_codes.h"

static int32_t WPG_CALL CountRow(HostValue context, BitmapDescriptor* bitmap, const uint8_t* row,
                                 int32_t flags, int32_t row_index, int32_t row_count, HostValue data) {
    (void)bitmap, (void)row, (void)flags, (void)row_index, (void)row_count, (void)data;
    ++*(int32_t*)context;
    return 1;
}

/* The whole file in one block from malloc; NULL when it cannot be read. */
static uint8_t* ReadWhole(const char* path, uint32_t* size) {
    FILE* file = fopen(path, "rb");
    if (file == NULL) return NULL;
    uint8_t* bytes = NULL;
    size_t used = 0, capacity = 0, count;
    uint8_t chunk[4096];
    while ((count = fread(chunk, 1, sizeof chunk, file)) > 0) {
        if (used + count > capacity) {
            capacity = (used + count) * 2;
            uint8_t* grown = (uint8_t*)realloc(bytes, capacity);
            if (grown == NULL) break;
            bytes = grown;
        }
        memcpy(bytes + used, chunk, count);
        used += count;
    }
    fclose(file);
    *size = (uint32_t)used;
    return bytes;
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    void* module = dlopen(argv[1], RTLD_NOW);
    if (module == NULL) return fprintf(stderr, "%s\n", dlerror()), 1;
    /* ISO C has no cast from dlsym's object pointer to a function pointer: copy the bytes. */
    FltInfoFunction info_entry = NULL;
    FltLoadFunction load_entry = NULL;
    void* symbol = dlsym(module, "fltInfo");
    memcpy(&info_entry, &symbol, sizeof symbol);
    symbol = dlsym(module, "fltLoad");
    memcpy(&load_entry, &symbol, sizeof symbol);
    uint32_t size = 0;
    uint8_t* bytes = ReadWhole(argv[2], &size);
    if (info_entry == NULL || load_entry == NULL || bytes == NULL) return 1;
    int32_t added = KernelMemoryFileAdd("installed:file", bytes, size, KERNEL_MEMORY_FILE_COMPLETE);
    free(bytes);
    if (added != 1) return 1;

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
