// The imaging kernel's memory files, through the kernel services a module calls and the
// registry calls a host makes. Runs against libimgkernel itself, not the test kernel.
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "wpgfilter/kernel_services.h"
#include "wpgfilter/memory_files.h"

namespace {

std::vector<uint8_t> Contents(const char* name) {
    int32_t size = KernelMemoryFileSize(name);
    std::vector<uint8_t> bytes(size > 0 ? (size_t)size : 0);
    if (size > 0) {
        EXPECT_EQ(KernelMemoryFileCopy(name, bytes.data(), (uint32_t)size), size);
    }
    return bytes;
}

// Registers a name for the length of a test.
struct Registered {
    std::string name;
    Registered(const std::string& n, const std::vector<uint8_t>& bytes, int32_t kind = KERNEL_MEMORY_FILE_COMPLETE)
        : name(n) {
        EXPECT_EQ(KernelMemoryFileAdd(name.c_str(), bytes.data(), (uint32_t)bytes.size(), kind), 1);
    }
    ~Registered() { KernelMemoryFileRemove(name.c_str()); }
};

TEST(MemoryFiles, ReadAndSeekLikeADiskFile) {
    Registered file("mem:read", {0x10, 0x11, 0x12, 0x13, 0x14, 0x15});
    int32_t handle = KernelOpen("mem:read", KERNEL_OPEN_READ, KERNEL_PERMISSION_READ);
    ASSERT_NE(handle, -1);
    uint8_t bytes[8] = {0};
    EXPECT_EQ(KernelRead(handle, bytes, 4), 4);
    EXPECT_EQ(memcmp(bytes, "\x10\x11\x12\x13", 4), 0);
    EXPECT_EQ(KernelSeek(handle, 0, KERNEL_SEEK_CURRENT), 4);
    EXPECT_EQ(KernelRead(handle, bytes, 8), 2);  // fewer only at the end
    EXPECT_EQ(KernelRead(handle, bytes, 8), 0);
    // offset, origin -> result, then what a 2-byte read gives
    struct { int32_t offset, origin, position, read; } seeks[] = {
        {1, KERNEL_SEEK_START, 1, 2},
        {-1, KERNEL_SEEK_CURRENT, 2, 2},  // from 3 after the read above
        {100, KERNEL_SEEK_START, 100, 0},  // past the end, as fseek allows
        {-101, KERNEL_SEEK_CURRENT, -1, 0},  // before the start fails, the position stays
        {0x7FFFFFFF, KERNEL_SEEK_START, 0x7FFFFFFF, 0},
        {1, KERNEL_SEEK_CURRENT, -1, 0},
    };
    for (const auto& s : seeks) {
        SCOPED_TRACE(s.offset);
        EXPECT_EQ(KernelSeek(handle, s.offset, s.origin), s.position);
        EXPECT_EQ(KernelRead(handle, bytes, 2), s.read);
    }
    EXPECT_EQ(KernelWrite(handle, "x", 1), 0);  // a read-only handle writes nothing
    EXPECT_EQ(KernelClose(handle), 0);
}

TEST(MemoryFiles, WritesLandInMemoryAndTheHostReadsThemBack) {
    Registered file("mem:save", {0xAA, 0xAA, 0xAA});
    int32_t handle = KernelOpen("mem:save", KERNEL_OPEN_READ_WRITE_CREATE, KERNEL_PERMISSION_WRITE);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(KernelMemoryFileSize("mem:save"), 0);  // the create flag empties it
    EXPECT_EQ(KernelWrite(handle, "\x01\x02\x03\x04", 4), 4);
    EXPECT_EQ(KernelSeek(handle, 1, KERNEL_SEEK_START), 1);
    EXPECT_EQ(KernelWrite(handle, "\x20", 1), 1);
    EXPECT_EQ(KernelSeek(handle, 6, KERNEL_SEEK_START), 6);
    EXPECT_EQ(KernelWrite(handle, "\x07", 1), 1);  // the gap reads as zeros
    EXPECT_EQ(Contents("mem:save"), (std::vector<uint8_t>{1, 0x20, 3, 4, 0, 0, 7}));
    uint8_t bytes[7];
    EXPECT_EQ(KernelSeek(handle, 0, KERNEL_SEEK_START), 0);
    EXPECT_EQ(KernelRead(handle, bytes, 7), 7);
    uint8_t two[2];
    EXPECT_EQ(KernelMemoryFileCopy("mem:save", two, 2), 2);  // as much as the buffer holds
    EXPECT_EQ(two[1], 0x20);
    // A write that would pass 2^31 - 1 writes only what fits; at the limit, nothing.
    EXPECT_EQ(KernelSeek(handle, 0x7FFFFFFF, KERNEL_SEEK_START), 0x7FFFFFFF);
    EXPECT_EQ(KernelWrite(handle, "z", 1), 0);
    EXPECT_EQ(KernelClose(handle), 0);
    EXPECT_EQ(KernelMemoryFileSize("mem:save"), 7);
}

TEST(MemoryFiles, NamesAreCheckedAndShadowDiskFilesOnlyWhileRegistered) {
    const std::string long_name(KERNEL_MEMORY_FILE_NAME_MAX + 1, 'n');
    const std::string longest(KERNEL_MEMORY_FILE_NAME_MAX, 'n');
    EXPECT_EQ(KernelMemoryFileAdd(nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(KernelMemoryFileAdd("", nullptr, 0, 0), 0);
    EXPECT_EQ(KernelMemoryFileAdd(long_name.c_str(), nullptr, 0, 0), 0);
    EXPECT_EQ(KernelMemoryFileAdd("mem:x", nullptr, 4, 0), 0);            // bytes missing
    EXPECT_EQ(KernelMemoryFileAdd("mem:x", "abc", 0x80000000u, 0), 0);    // past 2^31 - 1
    EXPECT_EQ(KernelMemoryFileAdd("mem:x", nullptr, 0, 7), 0);            // no such kind
    EXPECT_EQ(KernelMemoryFileAdd(longest.c_str(), nullptr, 0, 0), 1);
    EXPECT_EQ(KernelMemoryFileAdd(longest.c_str(), nullptr, 0, 0), 0);    // taken
    EXPECT_EQ(KernelMemoryFileRemove(longest.c_str()), 1);
    EXPECT_EQ(KernelMemoryFileRemove(longest.c_str()), 0);
    EXPECT_EQ(KernelMemoryFileSize("mem:unknown"), -1);
    EXPECT_EQ(KernelMemoryFileCopy("mem:unknown", nullptr, 0), -1);
    EXPECT_EQ(KernelMemoryFileWaitForReader("mem:unknown"), -1);
    EXPECT_EQ(KernelMemoryFileAppend("mem:unknown", "a", 1), 0);
    EXPECT_EQ(KernelMemoryFileEnd("mem:unknown"), 0);

    const char* disk_name = "memory_files_test.disk";
    FILE* disk = fopen(disk_name, "wb");
    ASSERT_NE(disk, nullptr);
    fputs("disk", disk);
    fclose(disk);
    uint8_t bytes[8];
    {
        Registered shadow(disk_name, {'m', 'e', 'm'});
        int32_t handle = KernelOpen(disk_name, KERNEL_OPEN_READ, KERNEL_PERMISSION_READ);
        EXPECT_EQ(KernelRead(handle, bytes, 8), 3);
        KernelClose(handle);
    }
    int32_t handle = KernelOpen(disk_name, KERNEL_OPEN_READ, KERNEL_PERMISSION_READ);
    EXPECT_EQ(KernelRead(handle, bytes, 8), 4);
    EXPECT_EQ(memcmp(bytes, "disk", 4), 0);
    KernelClose(handle);
    remove(disk_name);
}

TEST(MemoryFiles, RemovedNameKeepsItsBytesForOpenHandles) {
    ASSERT_EQ(KernelMemoryFileAdd("mem:gone", "abcd", 4, KERNEL_MEMORY_FILE_COMPLETE), 1);
    int32_t handle = KernelOpen("mem:gone", KERNEL_OPEN_READ, KERNEL_PERMISSION_READ);
    ASSERT_EQ(KernelMemoryFileRemove("mem:gone"), 1);
    EXPECT_EQ(KernelOpen("mem:gone", KERNEL_OPEN_READ, KERNEL_PERMISSION_READ), -1);  // no disk file either
    uint8_t bytes[4];
    EXPECT_EQ(KernelRead(handle, bytes, 4), 4);
    EXPECT_EQ(memcmp(bytes, "abcd", 4), 0);
    EXPECT_EQ(KernelClose(handle), 0);
}

TEST(MemoryFiles, GrowingFileReadsWaitForTheBytesOrTheEnd) {
    Registered file("mem:grow", {0x01, 0x02}, KERNEL_MEMORY_FILE_GROWING);
    EXPECT_EQ(KernelOpen("mem:grow", KERNEL_OPEN_READ_WRITE_CREATE, KERNEL_PERMISSION_WRITE), -1);
    int32_t handle = KernelOpen("mem:grow", KERNEL_OPEN_READ, KERNEL_PERMISSION_READ);
    ASSERT_NE(handle, -1);
    std::vector<int32_t> reads;
    std::thread reader([&] {
        uint8_t bytes[8];
        reads.push_back(KernelRead(handle, bytes, 6));  // waits for 4 more bytes
        reads.push_back(bytes[5]);
        reads.push_back(KernelRead(handle, bytes, 8));  // waits, then the end: what there is
    });
    EXPECT_EQ(KernelMemoryFileWaitForReader("mem:grow"), 1);
    EXPECT_EQ(KernelMemoryFileAppend("mem:grow", "\x03\x04\x05", 3), 1);
    EXPECT_EQ(KernelMemoryFileWaitForReader("mem:grow"), 1);  // still one byte short
    EXPECT_EQ(KernelMemoryFileAppend("mem:grow", "\x06\x07", 2), 1);
    EXPECT_EQ(KernelMemoryFileWaitForReader("mem:grow"), 1);  // the second read
    EXPECT_EQ(KernelMemoryFileEnd("mem:grow"), 1);
    reader.join();
    EXPECT_EQ(reads, (std::vector<int32_t>{6, 0x06, 1}));
    EXPECT_EQ(KernelMemoryFileWaitForReader("mem:grow"), 0);
    EXPECT_EQ(KernelMemoryFileAppend("mem:grow", "x", 1), 0);  // ended
    EXPECT_EQ(KernelMemoryFileAppend("mem:grow", "x", 0xFFFFFFFFu), 0);
    EXPECT_EQ(KernelClose(handle), 0);

    Registered complete("mem:complete", {1});
    EXPECT_EQ(KernelMemoryFileAppend("mem:complete", "x", 1), 0);
    EXPECT_EQ(KernelMemoryFileWaitForReader("mem:complete"), 0);
}

TEST(MemoryFiles, ManyThreadsRegisterReadAndRemoveAtOnce) {
    const int threads = 8, rounds = 200;
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &failures] {
            std::vector<uint8_t> bytes(1000 + t);
            for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (uint8_t)(i * 7 + t);
            for (int r = 0; r < rounds; ++r) {
                const std::string name = "mem:thread" + std::to_string(t) + "." + std::to_string(r);
                const int32_t kind = r % 2 ? KERNEL_MEMORY_FILE_GROWING : KERNEL_MEMORY_FILE_COMPLETE;
                if (KernelMemoryFileAdd(name.c_str(), bytes.data(), 500, kind) != 1) ++failures;
                if (kind == KERNEL_MEMORY_FILE_GROWING) {
                    KernelMemoryFileAppend(name.c_str(), bytes.data() + 500, (uint32_t)bytes.size() - 500);
                    KernelMemoryFileEnd(name.c_str());
                } else {
                    int32_t out = KernelOpen(name.c_str(), KERNEL_OPEN_READ_WRITE_CREATE, KERNEL_PERMISSION_WRITE);
                    if (KernelWrite(out, bytes.data(), (uint32_t)bytes.size()) != (int32_t)bytes.size()) ++failures;
                    KernelClose(out);
                }
                int32_t handle = KernelOpen(name.c_str(), KERNEL_OPEN_READ, KERNEL_PERMISSION_READ);
                std::vector<uint8_t> read(bytes.size() + 1);
                if (KernelRead(handle, read.data(), (uint32_t)read.size()) != (int32_t)bytes.size() ||
                    memcmp(read.data(), bytes.data(), bytes.size()) != 0) {
                    ++failures;
                }
                KernelClose(handle);
                if (KernelMemoryFileRemove(name.c_str()) != 1) ++failures;
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
