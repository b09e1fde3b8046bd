// The imaging kernel's services: every file access and memory block of the module goes
// through these. The kernel is the host's library; the module only declares what it imports.
//
//   service           ordinal  relied on
//   KernelOpen        189      a handle, or -1
//   KernelClose       188      nothing
//   KernelRead        190      bytes read; fewer than asked only at the end of the file
//   KernelSeek        191      new position from the start (origin 0 = start, 1 = current)
//   KernelWrite       192      bytes written; fewer than asked is a failure
//   KernelAlloc       282      a block of at least size bytes, or null
//   KernelFree        283      nothing
//   KernelSetPalette  126      entries (blue, green, red, 0) copied into the bitmap's palette
#ifndef WPG_FILTER_KERNEL_SERVICES_H
#define WPG_FILTER_KERNEL_SERVICES_H

#include <stdint.h>

#include "wpgfilter/call_convention.h"
#include "wpgfilter/host_records.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(WPG_BUILDING_KERNEL) && defined(_WIN32)
#  define WPG_KERNEL_API __declspec(dllexport)
#elif defined(WPG_BUILDING_KERNEL)
#  define WPG_KERNEL_API __attribute__((visibility("default")))
#else
#  define WPG_KERNEL_API
#endif

// Open modes as the module passes them.
enum {
    KERNEL_OPEN_READ = 0,            // existing file, read only
    KERNEL_OPEN_READ_WRITE_CREATE = 0x102,  // read and write, created when missing
    KERNEL_PERMISSION_READ = 0x100,
    KERNEL_PERMISSION_WRITE = 0x80,
    KERNEL_SEEK_START = 0,
    KERNEL_SEEK_CURRENT = 1
};

WPG_KERNEL_API int32_t WPG_CALL KernelOpen(const char* file_name, int32_t flags, int32_t permission);
WPG_KERNEL_API int32_t WPG_CALL KernelClose(int32_t handle);
WPG_KERNEL_API int32_t WPG_CALL KernelRead(int32_t handle, void* buffer, uint32_t count);
WPG_KERNEL_API int32_t WPG_CALL KernelSeek(int32_t handle, int32_t offset, int32_t origin);
WPG_KERNEL_API int32_t WPG_CALL KernelWrite(int32_t handle, const void* buffer, uint32_t count);
WPG_KERNEL_API void* WPG_CALL KernelAlloc(uint32_t size);
WPG_KERNEL_API void WPG_CALL KernelFree(void* block);
WPG_KERNEL_API int32_t WPG_CALL KernelSetPalette(BitmapDescriptor* bitmap, const uint8_t* entries,
                                                 int32_t count);

#ifdef __cplusplus
}
#endif

#endif
