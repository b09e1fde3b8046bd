/*
 * Cuts the image into strips of whole rows, compresses them on several threads and hands the
 * results to the sink in image order. After Start the caller fills the buffer Row gives and calls
 * PushRow, once per row, then Finish to drain what is left. Strips share a ring of slots, strip n
 * using slot n modulo the slot count. lock_ guards published_ and next_pending_, through which
 * strips pass to the workers, and changed_ announces each change. The sink and the running
 * checksum are used on the caller's thread only.
 */
#include "hosts/wpg/image/png_deflate.h"

#include <signal.h>
#include <string.h>

#include <exception>

#include "hosts/wpg/image/deflate_strip.h"

namespace {

// The byte count the size helper refuses: a product or sum past what a size_t holds.
bool MultiplyFits(size_t a, size_t b, size_t* product) {
    // Dividing tests for the overflow without causing it; the check for zero keeps the division
    // valid.
    if (a != 0 && b > SIZE_MAX / a) return false;
    *product = a * b;
    return true;
}

}  // namespace

PngDeflater::PngDeflater() = default;
PngDeflater::~PngDeflater() { Stop(); }

// The flag is set under the lock so that a worker about to wait cannot miss it. A worker in the
// middle of a strip finishes it before it looks, and strips still waiting are dropped. Clearing
// workers_ makes a second call harmless.
void PngDeflater::Stop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
}

// Keeps the first reason, since later failures tend to follow from it.
void PngDeflater::Fail(const std::string& why) {
    if (!failed_) error_ = why;
    failed_ = true;
}

// Nothing may throw out of here: the caller may sit in a callback of the module's.
bool PngDeflater::Start(size_t row_bytes, uint32_t rows, int pixel_bytes, PngFilterChoice filters,
                        int threads, PngStreamSink sink, void* context, std::string* error,
                        size_t strip_bytes) {
    try {
        return StartStrips(row_bytes, rows, pixel_bytes, filters, threads, sink, context, error, strip_bytes);
    } catch (const std::bad_alloc&) {
        *error = "out of memory for the PNG compressor";
        return false;
    }
}

bool PngDeflater::StartStrips(size_t row_bytes, uint32_t rows, int pixel_bytes, PngFilterChoice filters,
                              int threads, PngStreamSink sink, void* context, std::string* error,
                              size_t strip_bytes) {
    row_bytes_ = row_bytes;
    stride_ = row_bytes + 1;
    rows_ = rows;
    pixel_bytes_ = pixel_bytes;
    filters_ = filters;
    sink_ = sink;
    context_ = context;
    if (row_bytes == 0 || rows == 0) {
        *error = "the image has no pixels";
        return false;
    }
    if (strip_bytes == 0) strip_bytes = PNG_STRIP_BYTES;
    // With a stride of 1001 and strip_bytes of 10000, 9 rows fit; 20 rows then make (20 + 8) / 9 =
    // 3 strips, the last of 2 rows. A row longer than strip_bytes gets a strip to itself.
    rows_per_strip_ = (uint32_t)(strip_bytes / stride_);
    if (rows_per_strip_ == 0) rows_per_strip_ = 1;
    if (rows_per_strip_ > rows) rows_per_strip_ = rows;
    strip_count_ = (rows + rows_per_strip_ - 1) / rows_per_strip_;
    if (threads < 1) threads = 1;
    if ((uint32_t)threads > strip_count_) threads = (int)strip_count_;

    size_t raw_size = 0, filtered_size = 0;
    if (!MultiplyFits(stride_, (size_t)rows_per_strip_ + 1, &raw_size) ||
        !MultiplyFits(stride_, rows_per_strip_, &filtered_size)) {
        *error = "the image's rows are too large to compress";
        return false;
    }
    // Strips in flight: one for each thread to work on and the one being filled.
    const size_t slot_count = threads == 1 ? 1 : (size_t)threads + 1;
    std::unique_ptr<Compressor> own(NewCompressor());
    if (own == nullptr) {
        *error = "out of memory for the PNG compressor";
        return false;
    }
    // filtered_size is that of a full strip, the most any strip holds, so each slot's out buffer
    // can serve whichever strip comes round to it.
    const size_t bound = libdeflate_deflate_compress_bound(own->deflater, filtered_size);
    for (size_t s = 0; s < slot_count; ++s) {
        std::unique_ptr<PngStrip> strip(new (std::nothrow) PngStrip);
        // Running short here ends the loop, not the call: one complete slot is enough to go on
        // with.
        if (strip == nullptr) break;
        strip->raw.reset(new (std::nothrow) uint8_t[raw_size]);
        if (filters != PNG_FILTERS_NONE) strip->filtered.reset(new (std::nothrow) uint8_t[filtered_size]);
        strip->out_capacity = bound + STREAM_HEADER_BYTES + FLUSH_MARKER_MAX + ADLER_BYTES;
        strip->out.reset(new (std::nothrow) uint8_t[strip->out_capacity]);
        if (strip->raw == nullptr || strip->out == nullptr ||
            (filters != PNG_FILTERS_NONE && strip->filtered == nullptr)) {
            break;
        }
        memset(strip->raw.get(), 0, raw_size);  // the filter bytes, and the row above the first
        slots_.push_back(std::move(strip));
    }
    if (slots_.empty()) {
        *error = "out of memory for the PNG compressor's rows";
        return false;
    }
    own_compressor_ = std::move(own);
    previous_.assign(row_bytes, 0);
    // Fewer strips could be had than asked: fewer threads then, each with work to do.
    const size_t usable_threads = slots_.size() == 1 ? 1 : slots_.size() - 1;
    // Counting starts at 1 because the caller's thread compresses too. Four threads ask for 5
    // slots and get 3 workers; if only 3 slots could be had, there is 1 worker.
    for (size_t t = 1; t < usable_threads && t < (size_t)threads; ++t) {
        // The workers never take the stop signals: the thread that handles them removes the output.
        sigset_t block, previous;
        sigemptyset(&block);
        sigaddset(&block, SIGINT);
        sigaddset(&block, SIGTERM);
        sigaddset(&block, SIGHUP);
        // Blocked before the thread is made, because a new thread inherits its creator's mask; the
        // caller's own mask is put back on both ways out.
        pthread_sigmask(SIG_BLOCK, &block, &previous);
        try {
            workers_.emplace_back(&PngDeflater::WorkLoop, this);
        } catch (const std::exception&) {  // no thread to be had: the others do the work
            pthread_sigmask(SIG_SETMASK, &previous, nullptr);
            break;
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    PngStrip* strip = slots_[0].get();
    strip->state = PngStrip::FILLING;
    strip->index = 0;
    strip->rows = 0;
    return true;
}

uint8_t* PngDeflater::Row() {
    if (pushed_ >= rows_ || slots_.empty()) return nullptr;  // every row is in: no room past the last strip
    PngStrip* strip = slots_[filling_ % slots_.size()].get();
    // The first + 1 skips the row above the strip, the second the filter byte: with a stride of
    // 1001, the first row starts at 1002.
    return strip->raw.get() + (size_t)(filled_rows_ + 1) * stride_ + 1;
}

bool PngDeflater::PushRow() {
    if (failed_) return false;
    const uint8_t* row = Row();
    if (row == nullptr) {
        Fail("more rows than the image has");
        return false;
    }
    ++pushed_;
    ++filled_rows_;
    const bool last_strip = filling_ + 1 == strip_count_;
    // The last strip may be short, so it closes on the image's final row instead of on a full
    // count.
    if (filled_rows_ < rows_per_strip_ && !(last_strip && pushed_ == rows_)) return true;
    // Saved before Publish, after which the strip belongs to a compressing thread. The next
    // strip's filters need this row as the one above their first.
    if (filters_ != PNG_FILTERS_NONE) memcpy(previous_.data(), row, row_bytes_);
    Publish();
    if (last_strip) return !failed_;
    ++filling_;
    filled_rows_ = 0;
    // The slot is free once the strip that used it before has gone to the sink.
    while (delivered_ + slots_.size() <= filling_ && !failed_) DeliverOldest();
    if (failed_) return false;
    // With 3 slots, strip 3 reuses slot 0, so the loop above ran until delivered_ was at least 1.
    PngStrip* next = slots_[filling_ % slots_.size()].get();
    next->state = PngStrip::FILLING;
    next->index = filling_;
    if (filters_ != PNG_FILTERS_NONE) memcpy(next->raw.get() + 1, previous_.data(), row_bytes_);
    return true;
}

void PngDeflater::Publish() {
    PngStrip* strip = slots_[filling_ % slots_.size()].get();
    strip->rows = filled_rows_;
    strip->first = filling_ == 0;
    strip->last = filling_ + 1 == strip_count_;
    {
        std::lock_guard<std::mutex> hold(lock_);
        strip->state = PngStrip::PENDING;
        published_ = filling_ + 1;
    }
    // All are woken because idle workers and a waiting caller share this one condition.
    changed_.notify_all();
}

// The caller's thread works on waiting strips itself rather than sit idle.
bool PngDeflater::DeliverOldest() {
    PngStrip* oldest = slots_[delivered_ % slots_.size()].get();
    {
        std::unique_lock<std::mutex> hold(lock_);
        while (oldest->state != PngStrip::DONE) {
            // The strip taken here need not be the oldest. The wait is reached only when every
            // published strip has been taken, so the oldest is then in a worker's hands; with no
            // workers, all compressing happens here.
            if (next_pending_ < published_) {
                CompressNext(&hold, own_compressor_.get());
            } else {
                changed_.wait(hold);
            }
        }
    }
    bool delivered = oldest->ok;
    if (!delivered) {
        Fail("the PNG compressor failed");
    } else {
        const size_t size = (size_t)oldest->rows * stride_;
        // Combining needs the byte length of the second part, which counts the filter bytes, hence
        // rows times stride_. The first strip has nothing before it, so its checksum is taken as
        // it is.
        adler_ = oldest->first ? oldest->adler : (uint32_t)adler32_combine(adler_, oldest->adler, (z_off_t)size);
        if (oldest->last) {
            // zlib wants the checksum of the whole uncompressed stream at its end, high byte
            // first; out_capacity left room for it.
            uint8_t* tail = oldest->out.get() + oldest->out_size;
            tail[0] = (uint8_t)(adler_ >> 24);
            tail[1] = (uint8_t)(adler_ >> 16);
            tail[2] = (uint8_t)(adler_ >> 8);
            tail[3] = (uint8_t)adler_;
            oldest->out_size += ADLER_BYTES;
        }
        if (!failed_ && !sink_(context_, oldest->out.get(), oldest->out_size)) {
            Fail("cannot write the output");
            delivered = false;
        }
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        oldest->state = PngStrip::FREE;
    }
    ++delivered_;
    return delivered;
}

void PngDeflater::WorkLoop() {
    // Each thread has its own compressor, since one cannot serve two strips at once.
    std::unique_ptr<Compressor> mine(NewCompressor());
    if (mine == nullptr) return;  // the other threads and the caller's do the work
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return stopping_ || next_pending_ < published_; });
        if (stopping_) return;
        CompressNext(&hold, mine.get());
    }
}

// Takes the lowest waiting strip and compresses it with the lock let go meanwhile.
void PngDeflater::CompressNext(std::unique_lock<std::mutex>* hold, Compressor* compressor) {
    // Must be entered with the lock held: claiming the index under it keeps two threads off one
    // strip. Once claimed, the strip is touched by this thread alone until it is DONE, so
    // compressing needs no lock.
    PngStrip* strip = slots_[next_pending_++ % slots_.size()].get();
    strip->state = PngStrip::WORKING;
    hold->unlock();
    CompressStrip(strip, compressor, row_bytes_, stride_, pixel_bytes_, filters_);
    hold->lock();
    strip->state = PngStrip::DONE;
    changed_.notify_all();
}

bool PngDeflater::Finish() {
    // Too few rows would leave the last strip unpublished, and waiting for it would never end.
    if (!failed_ && pushed_ != rows_) Fail("the image ended before its last row");
    while (!failed_ && delivered_ < strip_count_) DeliverOldest();
    return !failed_;
}
