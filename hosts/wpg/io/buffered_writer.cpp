#include "hosts/wpg/io/buffered_writer.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <utility>

#include "hosts/wpg/io/signals.h"

namespace {

// Writes count bytes whole, going on after interruptions; false with *error on failure.
bool WriteAll(int fd, const uint8_t* bytes, size_t count, int* error) {
    size_t done = 0;
    while (done < count) {
        ssize_t wrote = write(fd, bytes + done, count - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            *error = errno;
            return false;
        }
        done += (size_t)wrote;
    }
    return true;
}

}  // namespace

BufferedWriter::BufferedWriter(int fd, size_t capacity) : fd_(fd), filling_(capacity), flying_(capacity) {}

BufferedWriter::~BufferedWriter() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool BufferedWriter::failed() const {
    std::lock_guard<std::mutex> hold(lock_);
    return failed_;
}

int BufferedWriter::error() const {
    std::lock_guard<std::mutex> hold(lock_);
    return error_;
}

void BufferedWriter::WriteLoop() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return busy_ || stop_; });
        if (!busy_) return;  // a buffer in flight is written before stopping
        hold.unlock();
        int error = 0;
        const bool wrote = WriteAll(fd_, flying_.data(), flying_size_, &error);
        hold.lock();
        if (!wrote && !failed_) {
            failed_ = true;
            error_ = error;
        }
        busy_ = false;
        changed_.notify_all();
    }
}

void BufferedWriter::Wait() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return !busy_; });
}

bool BufferedWriter::HandOff() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return !busy_; });
    if (failed_) return false;
    if (used_ == 0) return true;
    std::swap(filling_, flying_);
    flying_size_ = used_;
    used_ = 0;
    busy_ = true;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // A WebAssembly build without threads writes each buffer in turn on the caller's thread.
    int error = 0;
    if (!WriteAll(fd_, flying_.data(), flying_size_, &error)) {
        failed_ = true;
        error_ = error;
    }
    busy_ = false;
    return !failed_;
#endif
    if (!thread_.joinable()) {
        // The writing thread is started with the stop signals blocked, so it never takes them.
        sigset_t previous;
        BlockStopSignals(&previous);
        thread_ = std::thread(&BufferedWriter::WriteLoop, this);
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    hold.unlock();
    changed_.notify_all();
    return true;
}

uint8_t* BufferedWriter::Reserve(size_t count) {
    if (filling_.size - used_ < count && !HandOff()) return nullptr;
    if (failed()) return nullptr;
    // Only an empty buffer grows (a full one was just handed off), so nothing is copied.
    if (count > filling_.size) filling_ = Buffer(count);
    return filling_.data() + used_;
}

bool BufferedWriter::Write(const void* bytes, size_t count) {
    const uint8_t* from = (const uint8_t*)bytes;
    while (count > 0) {
        size_t piece = count < filling_.size ? count : filling_.size;
        uint8_t* to = Reserve(piece);
        if (to == nullptr) return false;
        memcpy(to, from, piece);
        used_ += piece;
        from += piece;
        count -= piece;
    }
    return !failed();
}

bool BufferedWriter::Flush() {
    if (!thread_.joinable()) {
        // Nothing ever went to the thread: the whole output is this one buffer.
        std::lock_guard<std::mutex> hold(lock_);
        if (failed_) return false;
        int error = 0;
        if (!WriteAll(fd_, filling_.data(), used_, &error)) {
            failed_ = true;
            error_ = error;
        }
        used_ = 0;
        return !failed_;
    }
    const bool handed = HandOff();
    Wait();
    return handed && !failed();
}
