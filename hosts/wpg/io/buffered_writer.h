// Two buffers in front of a file descriptor: while a thread of the writer's own writes one to
// the file, the caller fills the other, so the kernel's copy of the output overlaps the work
// that makes it. Failures stick until Flush reports them. A small output (one buffer or less)
// is written by Flush on the caller's thread and starts no thread.
#ifndef WPG_HOSTS_WPG_BUFFERED_WRITER_H
#define WPG_HOSTS_WPG_BUFFERED_WRITER_H

#include <stddef.h>
#include <stdint.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class BufferedWriter {
public:
    explicit BufferedWriter(int fd, size_t capacity = 1 << 18);
    ~BufferedWriter();  // waits for the buffer in flight; what was never flushed is dropped
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;
    bool Write(const void* bytes, size_t count);
    uint8_t* Reserve(size_t count);  // room for count bytes in the buffer, or nullptr on failure
    void Commit(size_t count) { used_ += count; }
    bool Flush();  // everything committed is in the file, or false
    void Wait();   // no write is in flight: the descriptor may be closed
    bool failed() const;
    int error() const;

private:
    bool HandOff();  // the filled buffer to the writing thread, once the one before has landed
    void WriteLoop();
    int fd_;
    // A buffer whose bytes are never read before they are written, so never cleared.
    struct Buffer {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size = 0;
        explicit Buffer(size_t n) : bytes(new uint8_t[n]), size(n) {}
        uint8_t* data() { return bytes.get(); }
    };
    Buffer filling_;  // the caller's
    Buffer flying_;   // the writing thread's while busy_
    size_t used_ = 0;
    size_t flying_size_ = 0;
    bool busy_ = false;
    bool stop_ = false;
    bool failed_ = false;
    int error_ = 0;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::thread thread_;
};

#endif
