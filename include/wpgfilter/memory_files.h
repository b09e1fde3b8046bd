// Memory files of the imaging kernel: bytes a host hands over under a name of its own choosing,
// which KernelOpen then opens like a file on disk, so that a module reads a host's buffer (or
// bytes still arriving) and saves into memory the host reads back.
//
// Contract:
// - A registered name shadows a file of that name on disk while it is registered; with no
//   name registered, KernelOpen and the other services behave exactly as for disk files.
// - KernelOpen on a memory file: access 0 reads, 1 writes, 2 both; the create flag (0x100)
//   empties it first. Each handle keeps its own position; all handles share the bytes.
// - A growing file (KERNEL_MEMORY_FILE_GROWING) takes its bytes by KernelMemoryFileAppend. A
//   read past the bytes appended so far waits until enough arrive or KernelMemoryFileEnd says
//   no more will; then it returns what there is, as at the end of a disk file. Growing files
//   open for reading only.
// - Sizes and positions stay below 2^31, the range of KernelSeek's result: an append or write
//   that would pass it fails (a write returns the bytes that fit, like a full disk).
// - Removing a name keeps the bytes for handles still open until they close.
// - Every call may come from any thread; names are at most KERNEL_MEMORY_FILE_NAME_MAX bytes.
#ifndef WPG_PLATFORM_IMGKERNEL_MEMORY_FILES_H
#define WPG_PLATFORM_IMGKERNEL_MEMORY_FILES_H

#include <stdint.h>

#include "wpgfilter/kernel_services.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    KERNEL_MEMORY_FILE_COMPLETE = 0,  // every byte is given when the name is added
    KERNEL_MEMORY_FILE_GROWING = 1,   // bytes are appended later, then the end is declared
    KERNEL_MEMORY_FILE_NAME_MAX = 4096
};

// Registers name with a copy of size bytes (bytes may be null when size is 0). 1 when added;
// 0 when the name is empty, too long or taken, size reaches 2^31, or memory is short.
WPG_KERNEL_API int32_t WPG_CALL KernelMemoryFileAdd(const char* name, const void* bytes,
                                                    uint32_t size, int32_t kind);
// Copies size more bytes onto the end of a growing file and wakes its waiting readers.
// 1 when appended; 0 for an unknown name, a complete or ended file, the size limit, no memory.
WPG_KERNEL_API int32_t WPG_CALL KernelMemoryFileAppend(const char* name, const void* bytes,
                                                       uint32_t size);
// No more bytes will come: waiting readers take what there is. 1, or 0 for an unknown name.
WPG_KERNEL_API int32_t WPG_CALL KernelMemoryFileEnd(const char* name);
// Waits until a reader of the growing file waits for bytes not yet appended (1), or the file
// has ended (0); -1 for an unknown name. A complete file counts as ended.
WPG_KERNEL_API int32_t WPG_CALL KernelMemoryFileWaitForReader(const char* name);
// The file's size in bytes, or -1 for an unknown name.
WPG_KERNEL_API int32_t WPG_CALL KernelMemoryFileSize(const char* name);
// Copies the first min(size, capacity) bytes into buffer and returns their count; -1 for an
// unknown name.
WPG_KERNEL_API int32_t WPG_CALL KernelMemoryFileCopy(const char* name, void* buffer,
                                                     uint32_t capacity);
// Unregisters name; open handles keep reading and writing the bytes until they close.
// 1, or 0 for an unknown name.
WPG_KERNEL_API int32_t WPG_CALL KernelMemoryFileRemove(const char* name);

#ifdef __cplusplus
}
#endif

#endif
