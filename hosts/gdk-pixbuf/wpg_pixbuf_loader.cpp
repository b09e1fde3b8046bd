// The gdk-pixbuf loader for WPG rasters: a GdkPixbufModule over the filter modules' fltInfo and
// fltLoad, whose file is a memory file of our kernel's holding the bytes gdk-pixbuf hands over.
//
// Incremental loads run the module on a thread of the load's own, which reads the growing
// memory file and waits whenever it needs bytes that have not come yet. Each increment appends
// its bytes and then waits until the module waits again (or has finished): only then does the
// caller's thread report, so the module never runs while gdk-pixbuf's callbacks do. Once
// fltInfo has given the size, and the pixel limit allows it, the module's thread waits until
// the caller's has asked the application for its size (size_func, so gdk_pixbuf_loader_set_size
// and size-prepared), and only then makes the pixbuf: at that size when it is a reduction,
// rows then scaled as they arrive (row_scaler.h), else at the file's. Rows are expanded to RGB
// into the pixbuf as the module delivers them, and each increment ends with one area_updated
// for the band of rows it completed. A whole-file load runs the module on the caller's thread
// over the file's bytes. Drawings (pixbuf_drawing.h) are rendered from the whole file at the
// size asked, at stop_load for incremental loads, which gather the bytes until then as
// gdk-pixbuf's SVG loader does; an incremental load starts the module's thread only once the
// first bytes are known to be a raster's. A loaded pixbuf carries the file's resolution as the "x-dpi" and
// "y-dpi" options, as gdk-pixbuf's PNG loader does, so that a save passes it on; a reduced one
// carries none, as its resolution is no longer the file's. Saving is wpg_pixbuf_saver's.
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include "wpgfilter/host_records.h"
#include "wpgfilter/result_codes.h"
#include "platform/host/pixel_limit.h"
#include "hosts/gdk-pixbuf/pixbuf_drawing.h"
#include "platform/host/row_scaler.h"
#include "hosts/gdk-pixbuf/wpg_modules.h"
#include "hosts/gdk-pixbuf/wpg_pixbuf_saver.h"
#include "platform/host/result_words.h"
#include "platform/host/display_colors.h"
#include "platform/host/host_bitmap.h"
#include "platform/host/load_request.h"
#include "wpgfilter/memory_files.h"

namespace {

// Streaming reads stay small, so rows follow the bytes closely; whole files read in big ones.
enum { STREAM_READ_SIZE = 4096, FILE_READ_SIZE = 1 << 16, FILE_CHUNK = 1 << 16 };

struct WpgLoad {
    GdkPixbufModuleSizeFunc size_func = nullptr;
    GdkPixbufModulePreparedFunc prepared_func = nullptr;
    GdkPixbufModuleUpdatedFunc updated_func = nullptr;
    gpointer user_data = nullptr;
    std::string name;          // the memory file's
    bool registered = false;
    std::thread decoder;

    // Written while the module runs, read by the caller only while it waits or has finished.
    std::mutex lock;
    std::condition_variable changed;  // size_known, size_chosen, finished
    GdkPixbuf* pixbuf = nullptr;
    int32_t rows_done = 0;     // the pixbuf's rows complete
    bool finished = false;     // the module's thread has returned
    bool size_known = false;   // width and height hold the file's size; size_func is due
    bool size_chosen = false;  // the application's answer is in chosen_width, chosen_height
    int chosen_width = 0, chosen_height = 0;
    GdkPixbufError error_code = GDK_PIXBUF_ERROR_FAILED;
    std::string failure;       // empty: no failure
    std::atomic<bool> cancelled{false};

    // The caller's own.
    int32_t rows_reported = 0;
    bool prepared = false;

    // The module's side of the load.
    HostBitmap target;
    int32_t width = 0, height = 0, depth = 0;
    int32_t source_rows = 0;   // the file's rows taken
    uint8_t colors[256][3];
    bool scaling = false;
    RowScaler scaler;
    std::vector<uint8_t> row;  // one source row in RGB, for the scaler

    // An incremental load's bytes until they are known to be a raster's, and all of a drawing's.
    PixbufBytesKind kind = PIXBUF_BYTES_UNDECIDED;
    bool streaming = false;    // the module's thread runs
    size_t next_classify = 0;  // the gathered size at which the records are walked again
    std::vector<uint8_t> gathered;
};

void Fail(WpgLoad* load, GdkPixbufError code, const std::string& why) {
    std::lock_guard<std::mutex> guard(load->lock);
    if (load->failure.empty()) {
        load->error_code = code;
        load->failure = why;
    }
}

// The colors the module installed, as `wpg decode` shows them: grays for a file without a
// color map, black for indices no color map defines.
void TakeColors(WpgLoad* load) {
    bool grays;
    TakeDisplayColors(load->target, load->depth, load->colors, &grays);
}

int32_t WPG_CALL StoreRow(HostValue context, BitmapDescriptor*, const uint8_t* row, int32_t,
                          int32_t row_index, int32_t, HostValue) {
    WpgLoad* load = (WpgLoad*)context;
    if (load->cancelled.load()) return STOP_CANCELLED;
    if (row_index == 0) TakeColors(load);
    if (row_index < 0 || row_index >= load->height) return 1;
    // The scaler takes rows in order only; a row out of order leaves the load short of rows.
    if (load->scaling && row_index != load->scaler.next_source_row) return 1;
    uint8_t* pixels = gdk_pixbuf_get_pixels(load->pixbuf);
    const size_t stride = (size_t)gdk_pixbuf_get_rowstride(load->pixbuf);
    uint8_t* to = load->scaling ? load->row.data() : pixels + (size_t)row_index * stride;
    for (int32_t x = 0; x < load->width; ++x) {
        uint32_t index = HostGetPixel(row, load->depth, x);
        memcpy(to + 3 * (size_t)x, load->colors[index], 3);
    }
    const int32_t done = load->scaling ? ScaleRow(&load->scaler, to, pixels, stride) : row_index;
    load->source_rows = row_index + 1;
    if (done < 0) return 1;
    std::lock_guard<std::mutex> guard(load->lock);
    load->rows_done = done + 1;
    return 1;
}

// On the module's thread once the file's size is known: waits for the application's size,
// which the caller's thread asks for (ChooseSize) while the module waits. A read at the end of
// the bytes so far waits for the next increment, so the caller's wait for the reader returns;
// false when the application asked for no image.
bool AwaitSize(WpgLoad* load, int* width, int* height) {
    {
        std::lock_guard<std::mutex> guard(load->lock);
        load->size_known = true;
    }
    load->changed.notify_all();
    const int32_t handle = KernelOpen(load->name.c_str(), KERNEL_OPEN_READ, KERNEL_PERMISSION_READ);
    if (handle != -1) {
        uint8_t byte;
        KernelSeek(handle, KernelMemoryFileSize(load->name.c_str()), KERNEL_SEEK_START);
        KernelRead(handle, &byte, 1);
        KernelClose(handle);
    }
    std::unique_lock<std::mutex> guard(load->lock);
    load->changed.wait(guard, [load] { return load->size_chosen; });
    *width = load->chosen_width;
    *height = load->chosen_height;
    return !load->cancelled.load();
}

// Runs the information query and the load over the memory file; failures land in load.
void Decode(WpgLoad* load, uint32_t read_size, bool ask_size) {
    const ModuleList& found = LoaderModules();
    if (found.ForVersion(1) == nullptr) {
        Fail(load, GDK_PIXBUF_ERROR_FAILED, LoaderModulesFailure());
        return;
    }
    const Module* module = nullptr;
    FileInfoRecord info;
    const int32_t handle = KernelOpen(load->name.c_str(), KERNEL_OPEN_READ, KERNEL_PERMISSION_READ);
    if (handle == -1) {
        Fail(load, GDK_PIXBUF_ERROR_FAILED, "cannot open the file through the imaging kernel");
        return;
    }
    for (size_t i = 0; i < found.modules.size() && module == nullptr; ++i) {
        memset(&info, 0, sizeof info);
        InfoRequest query;
        memset(&query, 0, sizeof query);
        query.FileHandle = handle;
        query.FileInfo = &info;
        KernelSeek(handle, 0, KERNEL_SEEK_START);
        if (found.modules[i].info(&query) == RESULT_SUCCESS) module = &found.modules[i];
    }
    KernelClose(handle);
    if (module == nullptr) {
        Fail(load, GDK_PIXBUF_ERROR_UNKNOWN_TYPE,
             "not a WPG file with a raster bitmap that any WPG module reads");
        return;
    }
    if (info.BitsPerPixel != 1 && info.BitsPerPixel != 4 && info.BitsPerPixel != 8) {
        Fail(load, GDK_PIXBUF_ERROR_UNKNOWN_TYPE,
             "unsupported depth: the file has " + std::to_string(info.BitsPerPixel) + " bits per pixel");
        return;
    }
    if (info.Width <= 0 || info.Height <= 0) {
        Fail(load, GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
             "the bitmap has no pixels (" + std::to_string(info.Width) + " x " + std::to_string(info.Height) + ")");
        return;
    }
    std::string refusal;
    if (!WithinEnvironmentPixelLimit((uint64_t)info.Width, (uint64_t)info.Height, &refusal)) {
        Fail(load, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, refusal);
        return;
    }
    load->width = info.Width;
    load->height = info.Height;
    load->depth = info.BitsPerPixel;
    int width = info.Width, height = info.Height;
    if (ask_size && !AwaitSize(load, &width, &height)) return;
    // An enlargement, or any size that is no reduction, is gdk-pixbuf's to make from the file's.
    load->scaling = (width != info.Width || height != info.Height) &&
                    IsRowScalerReduction(info.Width, info.Height, width, height);
    if (!load->scaling) {
        width = info.Width;
        height = info.Height;
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    bool ready = pixbuf != nullptr;
    if (ready && load->scaling) {
        ready = StartRowScaler(&load->scaler, info.Width, info.Height, width, height);
        try {
            load->row.resize((size_t)info.Width * 3);
        } catch (const std::bad_alloc&) {
            ready = false;
        }
    }
    if (!ready) {
        if (pixbuf != nullptr) g_object_unref(pixbuf);
        Fail(load, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
             "not enough memory for " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
        return;
    }
    // A file without a resolution (0) gives no option.
    if (!load->scaling && info.XResolution > 0 && info.YResolution > 0) {
        gdk_pixbuf_set_option(pixbuf, "x-dpi", std::to_string(info.XResolution).c_str());
        gdk_pixbuf_set_option(pixbuf, "y-dpi", std::to_string(info.YResolution).c_str());
    }
    {
        std::lock_guard<std::mutex> guard(load->lock);
        load->pixbuf = pixbuf;
    }
    memset(&load->target, 0, sizeof load->target);
    load->target.descriptor.Width = info.Width;
    load->target.descriptor.Height = info.Height;
    load->target.descriptor.BitsPerPixel = info.BitsPerPixel;
    LoadRequest request = RowsLoadRequest(load->name.c_str(), &load->target.descriptor, StoreRow, load, read_size);
    const int32_t result = module->load(&request);
    const int32_t rows = load->source_rows;
    if (result != RESULT_SUCCESS) {
        const bool scanned = load->target.descriptor.RowLayout == ROW_LAYOUT_TOP_FIRST;
        Fail(load, result == RESULT_NO_MEMORY ? GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY : GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
             FailureCause(DescribeLoadResult(result, scanned, info.BitsPerPixel), result));
    } else if (rows != info.Height) {
        Fail(load, GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
             "the file delivered " + std::to_string(rows) + " of " + std::to_string(info.Height) + " rows");
    }
}

WpgLoad* NewLoad() {
    WpgLoad* load = new WpgLoad;
    char name[64];
    snprintf(name, sizeof name, "gdk-pixbuf-wpg:%p", (void*)load);
    load->name = name;
    load->registered = KernelMemoryFileAdd(name, nullptr, 0, KERNEL_MEMORY_FILE_GROWING) == 1;
    return load;
}

void FreeLoad(WpgLoad* load) {
    if (load->decoder.joinable()) {
        // A module's thread still waiting for a size never gets one.
        load->cancelled.store(true);
        {
            std::lock_guard<std::mutex> guard(load->lock);
            load->size_chosen = true;
        }
        load->changed.notify_all();
        KernelMemoryFileEnd(load->name.c_str());
        load->decoder.join();
    }
    if (load->registered) KernelMemoryFileRemove(load->name.c_str());
    if (load->pixbuf != nullptr) g_object_unref(load->pixbuf);
    delete load;
}

bool TakeFailure(WpgLoad* load, GError** error) {
    std::lock_guard<std::mutex> guard(load->lock);
    if (load->failure.empty()) return false;
    g_set_error_literal(error, GDK_PIXBUF_ERROR, load->error_code, ("WPG: " + load->failure).c_str());
    return true;
}

// On the caller's thread while the module waits for it: the application's size (size_func may
// change the file's), handed to the module's thread.
void ChooseSize(WpgLoad* load) {
    int width = load->width, height = load->height;
    if (load->size_func != nullptr) load->size_func(&width, &height, load->user_data);
    if (width == 0 || height == 0) {
        load->cancelled.store(true);
        Fail(load, GDK_PIXBUF_ERROR_FAILED, "the application asked for no image");
    }
    {
        std::lock_guard<std::mutex> guard(load->lock);
        load->chosen_width = width;
        load->chosen_height = height;
        load->size_chosen = true;
    }
    load->changed.notify_all();
}

// On the caller's thread while the module waits or has finished: the size when it is due, the
// prepared call once the pixbuf exists, then one area_updated for the rows completed since the
// last report.
void Report(WpgLoad* load) {
    GdkPixbuf* pixbuf;
    int32_t rows;
    bool size_due;
    {
        std::lock_guard<std::mutex> guard(load->lock);
        pixbuf = load->pixbuf;
        rows = load->rows_done;
        size_due = load->size_known && !load->size_chosen;
    }
    if (size_due) ChooseSize(load);
    if (pixbuf == nullptr) return;
    if (!load->prepared) {
        load->prepared = true;
        if (load->prepared_func != nullptr) load->prepared_func(pixbuf, nullptr, load->user_data);
    }
    if (rows > load->rows_reported && load->updated_func != nullptr) {
        load->updated_func(pixbuf, 0, load->rows_reported, gdk_pixbuf_get_width(pixbuf), rows - load->rows_reported,
                           load->user_data);
    }
    load->rows_reported = rows;
}

gpointer BeginLoad(GdkPixbufModuleSizeFunc size_func, GdkPixbufModulePreparedFunc prepared_func,
                   GdkPixbufModuleUpdatedFunc updated_func, gpointer user_data, GError** error) {
    if (LoaderModules().ForVersion(1) == nullptr) {
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED, ("WPG: " + LoaderModulesFailure()).c_str());
        return nullptr;
    }
    WpgLoad* load = NewLoad();
    if (!load->registered) {
        FreeLoad(load);
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                            "WPG: cannot make a memory file in the imaging kernel");
        return nullptr;
    }
    load->size_func = size_func;
    load->prepared_func = prepared_func;
    load->updated_func = updated_func;
    load->user_data = user_data;
    return load;
}

// The raster path of an incremental load: the module's thread over the bytes gathered so far.
void StartStreaming(WpgLoad* load) {
    load->streaming = true;
    load->decoder = std::thread([load] {
        Decode(load, STREAM_READ_SIZE, true);
        // Wakes the caller waiting for the module to want bytes: it never will again.
        KernelMemoryFileEnd(load->name.c_str());
        {
            std::lock_guard<std::mutex> guard(load->lock);
            load->finished = true;
        }
        load->changed.notify_all();
    });
    if (!load->gathered.empty()) {
        KernelMemoryFileAppend(load->name.c_str(), load->gathered.data(), (uint32_t)load->gathered.size());
        KernelMemoryFileWaitForReader(load->name.c_str());
        Report(load);
    }
    std::vector<uint8_t>().swap(load->gathered);
}

void GatherSize(int* width, int* height, void* context) {
    WpgLoad* load = (WpgLoad*)context;
    if (load->size_func != nullptr) load->size_func(width, height, load->user_data);
}

// An incremental load's drawing once every byte is there: prepared and updated in one go.
// PIXBUF_DRAWING_RASTER leaves the bytes to the module's thread.
PixbufDrawingResult FinishDrawing(WpgLoad* load, GError** error) {
    GdkPixbuf* pixbuf = nullptr;
    const PixbufDrawingResult result =
        RenderPixbufDrawing(load->gathered.data(), load->gathered.size(), GatherSize, load, &pixbuf, error);
    if (result != PIXBUF_DRAWING_DONE) return result;
    if (load->prepared_func != nullptr) load->prepared_func(pixbuf, nullptr, load->user_data);
    if (load->updated_func != nullptr) {
        load->updated_func(pixbuf, 0, 0, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), load->user_data);
    }
    g_object_unref(pixbuf);
    return result;
}

gboolean LoadIncrement(gpointer context, const guchar* bytes, guint size, GError** error) {
    WpgLoad* load = (WpgLoad*)context;
    if (!load->streaming) {
        try {
            load->gathered.insert(load->gathered.end(), bytes, bytes + size);
        } catch (const std::bad_alloc&) {
            g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                                "WPG: not enough memory to gather the file");
            return FALSE;
        }
        // Walked again only once the bytes have grown by half, so tiny increments cost linear time.
        if (load->kind == PIXBUF_BYTES_UNDECIDED && load->gathered.size() >= load->next_classify) {
            load->kind = ClassifyPixbufBytes(load->gathered.data(), load->gathered.size(), false);
            load->next_classify = load->gathered.size() + load->gathered.size() / 2 + 32;
        }
        if (load->kind == PIXBUF_BYTES_RASTER) StartStreaming(load);
        return !TakeFailure(load, error);
    }
    if (TakeFailure(load, error)) return FALSE;
    // Once the module has finished, bytes after the bitmap are of no use: the append fails.
    KernelMemoryFileAppend(load->name.c_str(), bytes, size);
    KernelMemoryFileWaitForReader(load->name.c_str());
    Report(load);
    return !TakeFailure(load, error);
}

gboolean StopLoad(gpointer context, GError** error) {
    WpgLoad* load = (WpgLoad*)context;
    if (!load->streaming) {
        const PixbufDrawingResult drawn = FinishDrawing(load, error);
        if (drawn != PIXBUF_DRAWING_RASTER) {
            FreeLoad(load);
            return drawn == PIXBUF_DRAWING_DONE;
        }
        StartStreaming(load);
    }
    KernelMemoryFileEnd(load->name.c_str());
    // With every byte given, the module may yet come to want the size: asked here.
    bool size_due;
    {
        std::unique_lock<std::mutex> guard(load->lock);
        load->changed.wait(guard, [load] { return load->finished || (load->size_known && !load->size_chosen); });
        size_due = load->size_known && !load->size_chosen;
    }
    if (size_due) ChooseSize(load);
    load->decoder.join();
    Report(load);
    bool ok = !TakeFailure(load, error);
    if (ok && load->pixbuf == nullptr) {
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "WPG: no image data");
        ok = false;
    }
    FreeLoad(load);
    return ok;
}

GdkPixbuf* LoadFile(FILE* file, GError** error) {
    WpgLoad* load = NewLoad();
    bool read = load->registered;
    guchar chunk[FILE_CHUNK];
    size_t count;
    while (read && (count = fread(chunk, 1, sizeof chunk, file)) > 0) {
        read = KernelMemoryFileAppend(load->name.c_str(), chunk, (uint32_t)count) == 1;
        try {
            if (read) load->gathered.insert(load->gathered.end(), chunk, chunk + count);
        } catch (const std::bad_alloc&) {
            read = false;
        }
    }
    if (!read || ferror(file)) {
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED,
                            "WPG: cannot hand the file to the imaging kernel");
        FreeLoad(load);
        return nullptr;
    }
    KernelMemoryFileEnd(load->name.c_str());
    GdkPixbuf* pixbuf = nullptr;
    const PixbufDrawingResult drawn = RenderPixbufDrawing(load->gathered.data(), load->gathered.size(), nullptr,
                                                          nullptr, &pixbuf, error);
    if (drawn != PIXBUF_DRAWING_RASTER) {
        FreeLoad(load);
        return pixbuf;
    }
    Decode(load, FILE_READ_SIZE, false);
    if (!TakeFailure(load, error)) {
        pixbuf = load->pixbuf;
        load->pixbuf = nullptr;
    }
    FreeLoad(load);
    return pixbuf;
}

}  // namespace

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) {
    module->load = LoadFile;
    module->begin_load = BeginLoad;
    module->stop_load = StopLoad;
    module->load_increment = LoadIncrement;
    module->save = SaveWpgToFile;
    module->save_to_callback = SaveWpgToCallback;
    module->is_save_option_supported = IsWpgSaveOptionSupported;
}

G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info) {
    static GdkPixbufModulePattern signature[] = {
        {(char*)"\xFFWPC", nullptr, 100},
        {nullptr, nullptr, 0},
    };
    // shared-mime-info's own types: application/x-wpg by the name, and by the bytes alone (how
    // gdk-pixbuf sniffs) the WordPerfect family's, which fltInfo tells from documents by its
    // file type: a document given here is refused as no WPG raster, never misread.
    static const gchar* mime_types[] = {"image/x-wpg", "application/x-wpg", "application/vnd.wordperfect", nullptr};
    static const gchar* extensions[] = {"wpg", nullptr};
    info->name = (gchar*)"wpg";
    info->signature = signature;
    info->description = (gchar*)"WordPerfect Graphics";
    info->mime_types = (gchar**)mime_types;
    info->extensions = (gchar**)extensions;
    // Drawings render at any size asked; rasters are scaled by gdk-pixbuf as before.
    info->flags = GDK_PIXBUF_FORMAT_WRITABLE | GDK_PIXBUF_FORMAT_SCALABLE | GDK_PIXBUF_FORMAT_THREADSAFE;
    info->license = nullptr;
}

}  // extern "C"
