// Our stand-in for the host's imaging kernel: the eight services over the C runtime's binary
// files and heap, and over the memory files hosts register (memory_files.h). Handles index a
// table of open files; the table is locked so that a host may run conversions on several
// threads at once.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>

#include "wpgfilter/kernel_services.h"
#include "wpgfilter/host_bitmap.h"
#include "platform/imgkernel/memory_file_handles.h"

namespace {

enum { MAX_OPEN_FILES = 1024, FIRST_HANDLE = 3 };

// A slot holds a disk file or a memory file's handle, or neither when free.
struct FileTable {
    std::mutex lock;
    FILE* files[MAX_OPEN_FILES];
    MemoryHandle* memory[MAX_OPEN_FILES];
};

FileTable& Table() {
    static FileTable table;  // zero-initialised before first use
    return table;
}

// The disk file of a handle; *memory is its memory file's handle instead when it has one.
FILE* FileOf(int32_t handle, MemoryHandle** memory) {
    *memory = nullptr;
    int32_t slot = handle - FIRST_HANDLE;
    if (slot < 0 || slot >= MAX_OPEN_FILES) return nullptr;
    FileTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    *memory = table.memory[slot];
    return table.files[slot];
}

// A free slot's handle for a disk file or a memory handle, or -1 when the table is full.
int32_t Place(FILE* file, MemoryHandle* memory) {
    FileTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    for (int32_t slot = 0; slot < MAX_OPEN_FILES; ++slot) {
        if (table.files[slot] == nullptr && table.memory[slot] == nullptr) {
            table.files[slot] = file;
            table.memory[slot] = memory;
            return slot + FIRST_HANDLE;
        }
    }
    return -1;
}

// Access 0 read only, 1 write only, 2 read and write; 0x100 creates a missing file and
// empties an existing one.
const char* ModeOf(int32_t flags) {
    const int32_t access = flags & 3;
    if (flags & 0x100) return access == 1 ? "wb" : "w+b";
    return access == 0 ? "rb" : "r+b";
}

}  // namespace

extern "C" {

int32_t WPG_CALL KernelOpen(const char* file_name, int32_t flags, int32_t) {
    if (file_name == nullptr) return -1;
    MemoryHandle* memory = nullptr;
    if (MemoryFileOpen(file_name, flags, &memory)) {
        if (memory == nullptr) return -1;
        int32_t handle = Place(nullptr, memory);
        if (handle == -1) MemoryFileClose(memory);
        return handle;
    }
    FILE* file = fopen(file_name, ModeOf(flags));
    if (file == nullptr) return -1;
    int32_t handle = Place(file, nullptr);
    if (handle == -1) fclose(file);
    return handle;
}

int32_t WPG_CALL KernelClose(int32_t handle) {
    int32_t slot = handle - FIRST_HANDLE;
    if (slot < 0 || slot >= MAX_OPEN_FILES) return -1;
    FILE* file;
    MemoryHandle* memory;
    {
        FileTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        file = table.files[slot];
        memory = table.memory[slot];
        table.files[slot] = nullptr;
        table.memory[slot] = nullptr;
    }
    if (memory != nullptr) {
        MemoryFileClose(memory);
        return 0;
    }
    return file != nullptr && fclose(file) == 0 ? 0 : -1;
}

int32_t WPG_CALL KernelRead(int32_t handle, void* buffer, uint32_t count) {
    MemoryHandle* memory;
    FILE* file = FileOf(handle, &memory);
    if (count > 0x7FFFFFFFu) count = 0x7FFFFFFFu;
    if (memory != nullptr) return MemoryFileRead(memory, buffer, count);
    if (file == nullptr) return -1;
    return (int32_t)fread(buffer, 1, count, file);
}

int32_t WPG_CALL KernelSeek(int32_t handle, int32_t offset, int32_t origin) {
    MemoryHandle* memory;
    FILE* file = FileOf(handle, &memory);
    if (memory != nullptr) return MemoryFileSeek(memory, offset, origin);
    if (file == nullptr) return -1;
    if (fseek(file, offset, origin == 1 ? SEEK_CUR : SEEK_SET) != 0) return -1;
    long position = ftell(file);
    return position < 0 || position > 0x7FFFFFFFL ? -1 : (int32_t)position;
}

int32_t WPG_CALL KernelWrite(int32_t handle, const void* buffer, uint32_t count) {
    MemoryHandle* memory;
    FILE* file = FileOf(handle, &memory);
    if (count > 0x7FFFFFFFu) count = 0x7FFFFFFFu;
    if (memory != nullptr) return MemoryFileWrite(memory, buffer, count);
    if (file == nullptr) return -1;
    return (int32_t)fwrite(buffer, 1, count, file);
}

void* WPG_CALL KernelAlloc(uint32_t size) { return malloc(size > 0 ? size : 1); }

void WPG_CALL KernelFree(void* block) { free(block); }

// Copies the entries into the palette storage our host keeps beside each descriptor.
int32_t WPG_CALL KernelSetPalette(BitmapDescriptor* descriptor, const uint8_t* entries, int32_t count) {
    if (descriptor == nullptr || entries == nullptr || count <= 0) return 0;
    if (count > 256) count = 256;
    HostBitmap* bitmap = HostBitmapOf(descriptor);
    memcpy(bitmap->palette, entries, (size_t)count * 4);
    bitmap->palette_entries = count;
    return 1;
}

}  // extern "C"
