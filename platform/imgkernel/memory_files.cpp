// Memory files: a registry of names, each holding its bytes under a lock of its own, and the
// handles KernelOpen makes on them. Allocation failures become results, never exceptions,
// since every caller is C.
#include "wpgfilter/memory_files.h"

#include <string.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/imgkernel/memory_file_handles.h"

namespace {

// Positions and sizes stay below this, so that KernelSeek can return every one of them.
const uint64_t kSizeLimit = 0x7FFFFFFFu;

struct MemoryFile {
    std::mutex lock;
    std::condition_variable changed;  // bytes arrived, the end came, or a reader began to wait
    std::vector<uint8_t> bytes;
    bool growing = false;
    bool ended = false;                // growing files only: no more bytes will come
    std::vector<uint64_t> waiting;     // the end each waiting reader needs the bytes to reach
};

struct Registry {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<MemoryFile>> files;
    std::atomic<size_t> count{0};  // lets KernelOpen skip the lock while nothing is registered
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

bool ValidName(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    size_t length = 0;
    while (length <= KERNEL_MEMORY_FILE_NAME_MAX && name[length] != '\0') ++length;
    return length <= KERNEL_MEMORY_FILE_NAME_MAX;
}

std::shared_ptr<MemoryFile> Find(const char* name) {
    if (!ValidName(name)) return nullptr;
    Registry& registry = TheRegistry();
    if (registry.count.load() == 0) return nullptr;
    std::lock_guard<std::mutex> guard(registry.lock);
    auto found = registry.files.find(name);
    return found == registry.files.end() ? nullptr : found->second;
}

// Grows bytes to hold end bytes; false at the size limit or when memory is short.
bool Reach(std::vector<uint8_t>* bytes, uint64_t end) {
    if (end > kSizeLimit) return false;
    if (end <= bytes->size()) return true;
    try {
        if (end > bytes->capacity()) {
            uint64_t doubled = (uint64_t)bytes->capacity() * 2;
            bytes->reserve((size_t)(doubled > end && doubled <= kSizeLimit ? doubled : end));
        }
        bytes->resize((size_t)end, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool Hungry(const MemoryFile& file) {
    for (uint64_t need : file.waiting) {
        if (need > file.bytes.size()) return true;
    }
    return false;
}

}  // namespace

struct MemoryHandle {
    std::shared_ptr<MemoryFile> file;
    uint32_t position = 0;
    bool readable = false;
    bool writable = false;
};

bool MemoryFileOpen(const char* name, int32_t flags, MemoryHandle** handle) {
    *handle = nullptr;
    std::shared_ptr<MemoryFile> file = Find(name);
    if (file == nullptr) return false;
    const int32_t access = flags & 3;
    const bool create = (flags & 0x100) != 0;
    if (file->growing && (access != 0 || create)) return true;
    MemoryHandle* opened = new (std::nothrow) MemoryHandle;
    if (opened == nullptr) return true;
    opened->file = file;
    opened->readable = access != 1;
    opened->writable = access != 0;
    if (create) {
        std::lock_guard<std::mutex> guard(file->lock);
        file->bytes.clear();
    }
    *handle = opened;
    return true;
}

int32_t MemoryFileRead(MemoryHandle* handle, void* buffer, uint32_t count) {
    if (!handle->readable) return 0;
    MemoryFile& file = *handle->file;
    std::unique_lock<std::mutex> guard(file.lock);
    const uint64_t need = (uint64_t)handle->position + count;
    if (file.growing && !file.ended && file.bytes.size() < need) {
        try {
            file.waiting.push_back(need);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        file.changed.notify_all();
        file.changed.wait(guard, [&] { return file.ended || file.bytes.size() >= need; });
        for (size_t i = 0; i < file.waiting.size(); ++i) {
            if (file.waiting[i] == need) {
                file.waiting.erase(file.waiting.begin() + (ptrdiff_t)i);
                break;
            }
        }
    }
    const uint64_t size = file.bytes.size();
    if (handle->position >= size) return 0;
    uint64_t available = size - handle->position;
    uint32_t taken = available < count ? (uint32_t)available : count;
    memcpy(buffer, file.bytes.data() + handle->position, taken);
    handle->position += taken;
    return (int32_t)taken;
}

int32_t MemoryFileWrite(MemoryHandle* handle, const void* buffer, uint32_t count) {
    if (!handle->writable) return 0;
    MemoryFile& file = *handle->file;
    std::lock_guard<std::mutex> guard(file.lock);
    uint64_t end = (uint64_t)handle->position + count;
    if (end > kSizeLimit) end = kSizeLimit;
    if (end <= handle->position || !Reach(&file.bytes, end)) return 0;
    const uint32_t written = (uint32_t)(end - handle->position);
    memcpy(file.bytes.data() + handle->position, buffer, written);
    handle->position += written;
    return (int32_t)written;
}

int32_t MemoryFileSeek(MemoryHandle* handle, int32_t offset, int32_t origin) {
    const int64_t base = origin == 1 ? (int64_t)handle->position : 0;
    const int64_t target = base + offset;
    if (target < 0 || target > (int64_t)kSizeLimit) return -1;
    handle->position = (uint32_t)target;
    return (int32_t)target;
}

void MemoryFileClose(MemoryHandle* handle) { delete handle; }

extern "C" {

int32_t WPG_CALL KernelMemoryFileAdd(const char* name, const void* bytes, uint32_t size, int32_t kind) {
    if (!ValidName(name) || (bytes == nullptr && size > 0) || size > kSizeLimit) return 0;
    if (kind != KERNEL_MEMORY_FILE_COMPLETE && kind != KERNEL_MEMORY_FILE_GROWING) return 0;
    try {
        std::shared_ptr<MemoryFile> file = std::make_shared<MemoryFile>();
        file->growing = kind == KERNEL_MEMORY_FILE_GROWING;
        if (size > 0) file->bytes.assign((const uint8_t*)bytes, (const uint8_t*)bytes + size);
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> guard(registry.lock);
        if (!registry.files.emplace(name, std::move(file)).second) return 0;
        registry.count.store(registry.files.size());
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int32_t WPG_CALL KernelMemoryFileAppend(const char* name, const void* bytes, uint32_t size) {
    std::shared_ptr<MemoryFile> file = Find(name);
    if (file == nullptr || (bytes == nullptr && size > 0)) return 0;
    std::lock_guard<std::mutex> guard(file->lock);
    if (!file->growing || file->ended) return 0;
    const size_t old_size = file->bytes.size();
    if (!Reach(&file->bytes, (uint64_t)old_size + size)) return 0;
    if (size > 0) memcpy(file->bytes.data() + old_size, bytes, size);
    file->changed.notify_all();
    return 1;
}

int32_t WPG_CALL KernelMemoryFileEnd(const char* name) {
    std::shared_ptr<MemoryFile> file = Find(name);
    if (file == nullptr) return 0;
    std::lock_guard<std::mutex> guard(file->lock);
    file->ended = true;
    file->changed.notify_all();
    return 1;
}

int32_t WPG_CALL KernelMemoryFileWaitForReader(const char* name) {
    std::shared_ptr<MemoryFile> file = Find(name);
    if (file == nullptr) return -1;
    std::unique_lock<std::mutex> guard(file->lock);
    if (!file->growing) return 0;
    file->changed.wait(guard, [&] { return file->ended || Hungry(*file); });
    return file->ended ? 0 : 1;
}

int32_t WPG_CALL KernelMemoryFileSize(const char* name) {
    std::shared_ptr<MemoryFile> file = Find(name);
    if (file == nullptr) return -1;
    std::lock_guard<std::mutex> guard(file->lock);
    return (int32_t)file->bytes.size();
}

int32_t WPG_CALL KernelMemoryFileCopy(const char* name, void* buffer, uint32_t capacity) {
    std::shared_ptr<MemoryFile> file = Find(name);
    if (file == nullptr || (buffer == nullptr && capacity > 0)) return -1;
    std::lock_guard<std::mutex> guard(file->lock);
    const size_t count = file->bytes.size() < capacity ? file->bytes.size() : capacity;
    if (count > 0) memcpy(buffer, file->bytes.data(), count);
    return (int32_t)count;
}

int32_t WPG_CALL KernelMemoryFileRemove(const char* name) {
    if (!ValidName(name)) return 0;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    if (registry.files.erase(name) == 0) return 0;
    registry.count.store(registry.files.size());
    return 1;
}

}  // extern "C"
