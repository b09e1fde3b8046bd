// The load request every host makes: a file's rows, top first, through one RowCallback with a
// context of the host's, read in buffers of read_buffer_size bytes; every other field zero.
#ifndef WPG_PLATFORM_HOST_LOAD_REQUEST_H
#define WPG_PLATFORM_HOST_LOAD_REQUEST_H

#include <stdint.h>
#include <string.h>

#include "wpgfilter/host_bitmap.h"
#include "wpgfilter/host_records.h"

static inline LoadRequest RowsLoadRequest(const char* file_name, BitmapDescriptor* bitmap, RowCallbackFunction callback,
                                          void* context, uint32_t read_buffer_size) {
    LoadRequest request;
    memset(&request, 0, sizeof request);
    request.FileName = file_name;
    request.Bitmap = bitmap;
    request.RowCallback = callback;
    request.CallbackContext = (HostValue)context;
    request.ReadBufferSize = read_buffer_size;
    return request;
}

// A rows load's target: the size and depth fltInfo gave, every other field zero (the load sets
// RowLayout to ROW_LAYOUT_TOP_FIRST once its scan succeeded).
static inline void RowsLoadTarget(HostBitmap* target, const FileInfoRecord& info) {
    memset(target, 0, sizeof *target);
    target->descriptor.Width = info.Width;
    target->descriptor.Height = info.Height;
    target->descriptor.BitsPerPixel = info.BitsPerPixel;
}

#endif
