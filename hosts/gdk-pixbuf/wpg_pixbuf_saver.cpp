// The pixbuf is read twice: once for its colors (the color map goes into the file before the
// first row), then row by row as the module asks for them, each packed at the file's depth.
#include "hosts/gdk-pixbuf/wpg_pixbuf_saver.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "wpgfilter/host_records.h"
#include "wpgfilter/result_codes.h"
#include "hosts/gdk-pixbuf/wpg_modules.h"
#include "platform/host/result_words.h"
#include "platform/host/save_colors.h"
#include "platform/host/save_rows.h"
#include "wpgfilter/memory_files.h"
#include "modules/wpg1/wpg_layout.h"

namespace {

// The most a WPG's 16-bit fields hold, per side and for a resolution.
enum { WPG_MOST = 65535, COPY_CHUNK = 1 << 16 };

// Zero means not asked for. Once ParseOptions succeeds, the two resolutions are either both zero
// or both from 1 to WPG_MOST, since one alone is copied to the other.
struct SaveOptions {
    int depth = 0;  // 0: the smallest that holds the colors
    int32_t x_dpi = 0, y_dpi = 0;
};

// The row source (platform/host/save_rows.h) and what FetchRow needs to fill its rows.
struct PixbufSave : SaveRows {
    GdkPixbuf* pixbuf = nullptr;
    int32_t width = 0, height = 0, depth = 0;
    std::vector<uint32_t> colors;  // the file's color map, ascending
    ColorIndexTable color_index;
};

// Returns FALSE so that a caller can set the error and leave in one statement. GLib copies the
// text, which lets the joined string be a temporary.
gboolean Fail(GError** error, GdkPixbufError code, const std::string& why) {
    g_set_error_literal(error, GDK_PIXBUF_ERROR, code, ("WPG: " + why).c_str());
    return FALSE;
}

// A whole number from 1 to WPG_MOST, or 0 for anything else.
int32_t ParseDpi(const char* text) {
    // strtoul would skip leading blanks and take a sign, turning "-1" into a huge number, so the
    // first character must be a digit. Null arrives when the pixbuf has no such option.
    if (text == nullptr || *text < '0' || *text > '9') return 0;
    char* end = nullptr;
    const unsigned long value = strtoul(text, &end, 10);
    // The number has to reach the end of the text: "300" gives 300, while "300.5" stops at the
    // point and "65536" is out of range, so both give 0.
    return *end == '\0' && value >= 1 && value <= WPG_MOST ? (int32_t)value : 0;
}

gboolean ParseOptions(GdkPixbuf* pixbuf, gchar** keys, gchar** values, SaveOptions* options, GError** error) {
    for (int i = 0; keys != nullptr && keys[i] != nullptr; ++i) {
        const char* key = keys[i];
        const char* value = values != nullptr && values[i] != nullptr ? values[i] : "";
        if (strcmp(key, "depth") == 0) {
            if (strcmp(value, "1") != 0 && strcmp(value, "4") != 0 && strcmp(value, "8") != 0) {
                return Fail(error, GDK_PIXBUF_ERROR_BAD_OPTION,
                            std::string("depth must be 1, 4 or 8, not '") + value + "'");
            }
            options->depth = atoi(value);
        } else if (strcmp(key, "x-dpi") == 0 || strcmp(key, "y-dpi") == 0) {
            const int32_t dpi = ParseDpi(value);
            if (dpi == 0) {
                return Fail(error, GDK_PIXBUF_ERROR_BAD_OPTION,
                            std::string(key) + " must be a whole number from 1 to 65535, not '" + value + "'");
            }
            (key[0] == 'x' ? options->x_dpi : options->y_dpi) = dpi;
        } else {
            // As gdk-pixbuf's own savers do: a word, and the save goes on.
            g_warning("Unrecognized parameter (%s) passed to the WPG saver.", key);
        }
    }
    // Without a resolution asked for, the pixbuf's own (a loaded WPG's or PNG's) is kept; one
    // that is no whole number in range is passed over.
    if (options->x_dpi == 0 && options->y_dpi == 0) {
        options->x_dpi = ParseDpi(gdk_pixbuf_get_option(pixbuf, "x-dpi"));
        options->y_dpi = ParseDpi(gdk_pixbuf_get_option(pixbuf, "y-dpi"));
    }
    // One resolution fills in for the other: x-dpi 300 alone gives 300 by 300. With neither known
    // both stay 0.
    if (options->x_dpi == 0) options->x_dpi = options->y_dpi;
    if (options->y_dpi == 0) options->y_dpi = options->x_dpi;
    return TRUE;
}

// Pixel x of a pixbuf row as 0xRRGGBB, alpha laid over white.
inline uint32_t ColorAt(const guchar* row, int channels, int32_t x) {
    const guchar* p = row + (size_t)channels * (size_t)x;
    if (channels == 4) {
        return (uint32_t)OverWhite(p[0], p[3]) << 16 | (uint32_t)OverWhite(p[1], p[3]) << 8 | OverWhite(p[2], p[3]);
    }
    return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
}

// The first 256 colors of the pixbuf in ascending order, and how many it has in all.
void ListColors(GdkPixbuf* pixbuf, std::vector<uint32_t>* colors, size_t* count) {
    SeenColors seen;
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int32_t width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    // Rows may be padded, so they are stepped by the rowstride and not by width times channels. It
    // is widened to size_t because an offset in a large pixbuf can pass 32 bits.
    const size_t stride = (size_t)gdk_pixbuf_get_rowstride(pixbuf);
    for (int32_t y = 0; y < height; ++y) {
        const guchar* row = pixels + (size_t)y * stride;
        for (int32_t x = 0; x < width; ++x) seen.Add(ColorAt(row, channels, x));
    }
    ListSeenColors(seen, colors, count);
}

// The module gets its rows through this callback. It converts straight from the pixbuf, so no
// packed copy of the whole image is held, and returns 1 to go on or STOP_ROW_ORDER to end the
// save.
int32_t WPG_CALL FetchRow(BitmapDescriptor*, BitmapDescriptor*, uint8_t* row_buffer, int32_t row_index,
                          int32_t, HostValue, HostValue param_a, HostValue, PaletteBlock*) {
    PixbufSave* save = static_cast<PixbufSave*>(SaveRowsOf(param_a));
    // rows_fetched doubles as the next index allowed, so a skipped, repeated or surplus row ends
    // the save.
    if (row_index != save->rows_fetched || row_index >= save->height) return STOP_ROW_ORDER;
    const int channels = gdk_pixbuf_get_n_channels(save->pixbuf);
    const guchar* row = gdk_pixbuf_read_pixels(save->pixbuf) +
                        (size_t)row_index * (size_t)gdk_pixbuf_get_rowstride(save->pixbuf);
    // Depths 1 and 4 set bits with OR, so what the previous row left must be cleared first; this
    // also zeroes the unused bits at the end of a row.
    memset(row_buffer, 0, save->row_buffer.size());
    for (int32_t x = 0; x < save->width; ++x) {
        const uint32_t color = ColorAt(row, channels, x);
        switch (save->depth) {
            // The leftmost pixel takes the highest bit: x = 10 goes to byte 1, bit 5. White is 1
            // because PlanColors fixes the map to black, then white.
            case 1: row_buffer[x >> 3] |= (uint8_t)((color == kWhite ? 1 : 0) << (7 - (x & 7))); break;
            // Even pixels take the high half: x = 4 and x = 5 share byte 2, high half first.
            case 4: row_buffer[x >> 1] |= (uint8_t)(LookUpColorIndex(save->color_index, color) << ((x & 1) ? 0 : 4)); break;
            default: row_buffer[x] = LookUpColorIndex(save->color_index, color);
        }
    }
    save->rows_fetched++;
    return 1;
}

// Chooses the depth and color map, or fails naming why the image does not fit.
gboolean PlanColors(PixbufSave* save, const SaveOptions& options, GError** error) {
    size_t count = 0;
    ListColors(save->pixbuf, &save->colors, &count);
    const int depth = options.depth != 0 ? options.depth : SmallestDepth(save->colors, count);
    const std::string refusal = DepthRefusal(depth, save->colors, count, "the depth option, 4 or 8", "the WPG saver");
    if (!refusal.empty()) return Fail(error, GDK_PIXBUF_ERROR_FAILED, refusal);
    // The map holds both entries even if the image has one color. An all-white image would
    // otherwise have white at index 0, while FetchRow writes 1 for it.
    if (depth == 1) save->colors = {kBlack, kWhite};
    // Has to follow the line above, as the indices are positions in the final map.
    BuildColorIndexTable(&save->color_index, save->colors);
    save->depth = depth;
    return TRUE;
}

// Hands the memory file's bytes to save_func in chunks; false with *error set.
gboolean CopyOut(const char* name, GdkPixbufSaveFunc save_func, gpointer user_data, GError** error) {
    const int32_t handle = KernelOpen(name, KERNEL_OPEN_READ, KERNEL_PERMISSION_READ);
    if (handle == -1) return Fail(error, GDK_PIXBUF_ERROR_FAILED, "cannot read the output back from the imaging kernel");
    std::vector<gchar> chunk(COPY_CHUNK);
    gboolean ok = TRUE;
    int32_t got = 0;
    // A call takes at most COPY_CHUNK bytes. Zero ends the file and a negative count is a failure,
    // told apart after the loop.
    while (ok && (got = KernelRead(handle, chunk.data(), (uint32_t)chunk.size())) > 0) {
        ok = save_func(chunk.data(), (gsize)got, error, user_data);
        // A callback may fail without setting an error. One is added just in that case, since GLib
        // does not allow an error to be set over another.
        if (!ok && error != nullptr && *error == nullptr) {
            Fail(error, GDK_PIXBUF_ERROR_FAILED, "cannot write the output");
        }
    }
    if (ok && got < 0) ok = Fail(error, GDK_PIXBUF_ERROR_FAILED, "cannot read the output back from the imaging kernel");
    KernelClose(handle);
    return ok;
}

// Format, size, module and colors are checked before the memory file exists; then the module pulls
// rows through FetchRow into that file, and CopyOut passes it on. No byte reaches save_func before
// the module has finished.
gboolean Save(PixbufSave* save, const SaveOptions& options, GdkPixbufSaveFunc save_func, gpointer user_data,
              GError** error) {
    GdkPixbuf* pixbuf = save->pixbuf;
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    // ColorAt reads one byte a channel and knows three or four channels, so any other layout stops
    // here.
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        channels != (gdk_pixbuf_get_has_alpha(pixbuf) ? 4 : 3)) {
        return Fail(error, GDK_PIXBUF_ERROR_UNSUPPORTED_OPERATION, "saves only 8-bit RGB and RGBA pixbufs");
    }
    save->width = gdk_pixbuf_get_width(pixbuf);
    save->height = gdk_pixbuf_get_height(pixbuf);
    if (save->width < 1 || save->height < 1 || save->width > WPG_MOST || save->height > WPG_MOST) {
        return Fail(error, GDK_PIXBUF_ERROR_FAILED,
                    "a WPG file holds 1 x 1 to 65535 x 65535 pixels, not " + std::to_string(save->width) + " x " +
                    std::to_string(save->height));
    }
    const Module* saver = LoaderModules().ForVersion(1);  // only the WPG 1 module saves
    if (saver == nullptr) return Fail(error, GDK_PIXBUF_ERROR_FAILED, LoaderModulesFailure());
    const Module& module = *saver;
    if (!PlanColors(save, options, error)) return FALSE;

    SetUpSaveRows(save, save->width, save->height, save->depth, save->colors, save->colors.size(), options.x_dpi,
                  options.y_dpi);

    char name[64];
    // The address of save sets this file apart from those of other saves running at the same time
    // in the process.
    snprintf(name, sizeof name, "gdk-pixbuf-wpg-save:%p", (void*)save);
    if (KernelMemoryFileAdd(name, nullptr, 0, KERNEL_MEMORY_FILE_COMPLETE) != 1) {
        return Fail(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "cannot make the output in the imaging kernel");
    }
    SaveRequest request;
    SetUpSaveRequest(&request, save, name, FetchRow);
    const int32_t result = module.save(&request);
    gboolean ok;
    if (result != RESULT_SUCCESS) {
        ok = Fail(error, result == RESULT_NO_MEMORY ? GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY : GDK_PIXBUF_ERROR_FAILED,
                  FailureCause(DescribeSaveResult(result), result));
    } else if (save->rows_fetched != save->height) {
        // Success from the module is not enough: the rows it fetched must reach the height, or the
        // file would lack part of the image.
        ok = Fail(error, GDK_PIXBUF_ERROR_FAILED,
                  "the module took " + std::to_string(save->rows_fetched) + " of " + std::to_string(save->height) + " rows");
    } else {
        ok = CopyOut(name, save_func, user_data, error);
    }
    // The failed and the successful branches above both come here, so the kernel does not keep the
    // file.
    KernelMemoryFileRemove(name);
    return ok;
}

// The callback behind SaveWpgToFile, whose FILE travels as user_data. A short count from fwrite is
// a failure.
gboolean WriteToFile(const gchar* bytes, gsize count, GError** error, gpointer file) {
    if (fwrite(bytes, 1, count, (FILE*)file) == count) return TRUE;
    return Fail(error, GDK_PIXBUF_ERROR_FAILED, std::string("cannot write the output: ") + strerror(errno));
}

}  // namespace

// Options are checked first, so a bad one fails before the pixels are looked at. The vectors and
// strings of the save can throw std::bad_alloc, which is turned into a GError, the form in which
// callers get failures.
gboolean SaveWpgToCallback(GdkPixbufSaveFunc save_func, gpointer user_data, GdkPixbuf* pixbuf, gchar** keys,
                           gchar** values, GError** error) {
    SaveOptions options;
    if (!ParseOptions(pixbuf, keys, values, &options, error)) return FALSE;
    try {
        PixbufSave save;
        save.pixbuf = pixbuf;
        return Save(&save, options, save_func, user_data, error);
    } catch (const std::bad_alloc&) {
        return Fail(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "out of memory");
    }
}

// The caller keeps the FILE: it is neither flushed nor closed here.
gboolean SaveWpgToFile(FILE* file, GdkPixbuf* pixbuf, gchar** keys, gchar** values, GError** error) {
    return SaveWpgToCallback(WriteToFile, file, pixbuf, keys, values, error);
}

// Must name the same keys as ParseOptions. key has to be non-null, as strcmp reads it.
gboolean IsWpgSaveOptionSupported(const gchar* key) {
    return strcmp(key, "depth") == 0 || strcmp(key, "x-dpi") == 0 || strcmp(key, "y-dpi") == 0;
}
