// A PNG's image data as one zlib stream, deflated on several threads. Rows are gathered into
// strips of a number of rows that depends on the row size alone; each strip is filtered and
// deflated on its own, its last block made non-final and closed with an empty stored block
// (a full flush: nothing refers back past it), so the strips in order are one deflate stream
// whose Adler-32 is the combination of theirs. A fixed number of strips is in flight, so
// memory does not grow with the height, and the bytes are the same whatever the threads. One
// strip's filtering, deflating and framing are deflate_strip.h's; this file keeps the threads.
#ifndef WPG_HOSTS_WPG_PNG_DEFLATE_H
#define WPG_HOSTS_WPG_PNG_DEFLATE_H

#include <stddef.h>
#include <stdint.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How rows are filtered before deflating.
enum PngFilterChoice {
    PNG_FILTERS_NONE,      // every row as it is
    PNG_FILTERS_ADAPTIVE,  // per row the filter whose output sums smallest: for smooth samples
    PNG_FILTERS_REPEATS    // per row Up when most bytes repeat the row above, else none: for
                           // palette indices, which predict only by being equal
};

// The compressor's settings, chosen by measurement (see bench/compare.sh).
enum {
    PNG_DEFLATE_LEVEL = 6,              // libdeflate's level
    PNG_STRIP_BYTES = 512 * 1024,       // rows per strip: as many as fill this, at least one
};

// Receives the stream in order, one strip's bytes per call (zlib header in the first, the
// Adler-32 in the last); false stops the stream.
typedef bool (*PngStreamSink)(void* context, const uint8_t* bytes, size_t count);

struct PngStrip;
struct Compressor;

class PngDeflater {
public:
    PngDeflater();
    ~PngDeflater();  // stops the threads; a stream not finished is dropped
    PngDeflater(const PngDeflater&) = delete;
    PngDeflater& operator=(const PngDeflater&) = delete;

    // row_bytes: a row's packed bytes, without the filter byte; rows: the image's height;
    // pixel_bytes: bytes per pixel for the filters (1 below 8 bits); threads: at least 1, all
    // of them compressing (the caller's thread is one of them). strip_bytes 0: PNG_STRIP_BYTES.
    // False with *error when memory cannot be had; threads that cannot be started are done without.
    bool Start(size_t row_bytes, uint32_t rows, int pixel_bytes, PngFilterChoice filters,
               int threads, PngStreamSink sink, void* context, std::string* error,
               size_t strip_bytes = 0);
    // Where the next row's row_bytes go; nullptr once every row is in.
    uint8_t* Row();
    // The row at Row() is complete. False once the sink has refused or a strip failed.
    bool PushRow();
    // After the last row: waits for every strip and hands the rest to the sink.
    bool Finish();
    const std::string& error() const { return error_; }
    uint32_t rows_per_strip() const { return rows_per_strip_; }

private:
    bool StartStrips(size_t row_bytes, uint32_t rows, int pixel_bytes, PngFilterChoice filters,
                     int threads, PngStreamSink sink, void* context, std::string* error,
                     size_t strip_bytes);
    void WorkLoop();
    void CompressNext(std::unique_lock<std::mutex>* hold, Compressor* compressor);
    void Publish();             // the filling strip to the workers
    bool DeliverOldest();       // waits for the oldest strip in flight and hands it to the sink
    void Stop();
    void Fail(const std::string& why);

    size_t row_bytes_ = 0;
    size_t stride_ = 0;         // row_bytes_ and the filter byte
    uint32_t rows_ = 0;
    uint32_t rows_per_strip_ = 0;
    uint32_t strip_count_ = 0;
    int pixel_bytes_ = 1;
    PngFilterChoice filters_ = PNG_FILTERS_NONE;
    PngStreamSink sink_ = nullptr;
    void* context_ = nullptr;

    std::vector<std::unique_ptr<PngStrip>> slots_;  // strip n lives in slot n % slots_.size()
    std::unique_ptr<Compressor> own_compressor_;  // the caller's thread's
    std::vector<uint8_t> previous_;  // the raw row before the filling strip (zeros at the top)
    uint32_t filling_ = 0;           // the strip the caller fills
    uint32_t filled_rows_ = 0;       // rows of it filled
    uint32_t pushed_ = 0;            // rows of the image filled
    uint32_t delivered_ = 0;         // strips handed to the sink
    uint32_t adler_ = 1;
    bool failed_ = false;
    std::string error_;

    std::mutex lock_;
    std::condition_variable changed_;
    uint32_t next_pending_ = 0;      // the lowest strip no thread has taken yet
    uint32_t published_ = 0;         // strips handed to the workers
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

#endif
