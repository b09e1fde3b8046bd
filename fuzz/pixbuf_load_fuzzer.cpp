// The gdk-pixbuf loader on arbitrary bytes, through GdkPixbufLoader as an application feeds it:
// written in chunks whose sizes the input picks (the first 32 writes), perhaps cut short, perhaps with a size asked
// for (gdk_pixbuf_loader_set_size before the bytes, or from the size-prepared signal), then
// closed. Every failure is a GError; a pixbuf is 8-bit RGB (RGBA: a drawing) at the size asked for, and with no
// size asked it has the same pixels as the loader's whole-file load of the same bytes.
//
// Input: the file, then (read from the end) the size way, two words of size, the cut flag,
// a word where to cut, and four indices into the chunk sizes taken in turn.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include "fuzz/harness.h"

namespace {

enum { FIRST_CHOSEN_WRITES = 32 };
const guint kChunkSizes[] = {1, 2, 3, 5, 7, 16, 17, 64, 255, 256, 1000, 1024, 4095, 4096, 9000, 65536};
// Small images keep each run short; the limit itself is the loader's tests'.
const char kFuzzMaxPixels[] = "65536";

enum SizeWay { SIZE_NONE, SIZE_SET_FIRST, SIZE_FROM_SIGNAL, SIZE_ENLARGED };

struct Asked {
    SizeWay way;
    int width, height;            // SIZE_SET_FIRST's; the signal's divisors for SIZE_FROM_SIGNAL
    int file_width = -1, file_height = -1;
    int wanted_width = -1, wanted_height = -1;
};

void (*whole_file_load_module)(GdkPixbufModule*) = nullptr;

// Once: a loaders cache that holds only the loader under test, as gdk-pixbuf-query-loaders
// would write it (which cannot load an instrumented loader), named by GDK_PIXBUF_MODULE_FILE.
void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    setenv("WPG_MAX_PIXELS", kFuzzMaxPixels, 0);
    void* loader = dlopen(WPG_PIXBUF_LOADER_PATH, RTLD_NOW);
    WPG_REQUIRE(loader != nullptr);
    auto fill_info = (void (*)(GdkPixbufFormat*))dlsym(loader, "fill_info");
    whole_file_load_module = (void (*)(GdkPixbufModule*))dlsym(loader, "fill_vtable");
    WPG_REQUIRE(fill_info != nullptr && whole_file_load_module != nullptr);
    GdkPixbufFormat format;
    memset(&format, 0, sizeof format);
    fill_info(&format);
    auto quoted = [](const char* text) {
        std::string out = "\"";
        char escape[8];
        for (const unsigned char* c = (const unsigned char*)(text ? text : ""); *c; ++c) {
            if (*c >= 0x20 && *c < 0x7F && *c != '"' && *c != '\\') {
                out += (char)*c;
            } else {
                snprintf(escape, sizeof escape, "\\%03o", *c);
                out += escape;
            }
        }
        return out + "\" ";
    };
    std::string cache = quoted(WPG_PIXBUF_LOADER_PATH) + "\n" + quoted(format.name) + std::to_string(format.flags) +
                        " " + quoted("gdk-pixbuf") + quoted(format.description) + quoted("") + "\n";
    for (gchar** type = format.mime_types; *type; ++type) cache += quoted(*type);
    cache += quoted("") + "\n";
    for (gchar** extension = format.extensions; *extension; ++extension) cache += quoted(*extension);
    cache += quoted("") + "\n";
    for (GdkPixbufModulePattern* p = format.signature; p->prefix; ++p) {
        cache += quoted(p->prefix) + quoted(p->mask) + std::to_string(p->relevance) + "\n";
    }
    cache += "\n\n";
    char folder[] = "/tmp/pixbuf_load_fuzz.XXXXXX";
    WPG_REQUIRE(mkdtemp(folder) != nullptr);
    const std::string path = std::string(folder) + "/loaders.cache";
    FILE* file = fopen(path.c_str(), "w");
    WPG_REQUIRE(file != nullptr && fputs(cache.c_str(), file) >= 0 && fclose(file) == 0);
    setenv("GDK_PIXBUF_MODULE_FILE", path.c_str(), 1);
    // The cache is read once, here; the file is of no more use.
    GdkPixbufLoader* first = gdk_pixbuf_loader_new_with_type("wpg", nullptr);
    WPG_REQUIRE(first != nullptr);
    gdk_pixbuf_loader_close(first, nullptr);
    g_object_unref(first);
    remove(path.c_str());
    remove(folder);
}

void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    Asked* asked = (Asked*)data;
    asked->file_width = width;
    asked->file_height = height;
    if (asked->way == SIZE_FROM_SIGNAL) {
        asked->wanted_width = width / asked->width > 0 ? width / asked->width : 1;
        asked->wanted_height = height / asked->height > 0 ? height / asked->height : 1;
    } else if (asked->way == SIZE_ENLARGED) {
        asked->wanted_width = width + 1;
        asked->wanted_height = height + 1;
    } else {
        return;
    }
    gdk_pixbuf_loader_set_size(loader, asked->wanted_width, asked->wanted_height);
}

// A failed call's GError: one, with words.
void RequireError(GError* error) {
    WPG_REQUIRE(error != nullptr && error->message != nullptr && error->message[0] != '\0');
}

// The loader's whole-file load (FILE*) of the same bytes.
GdkPixbuf* LoadWhole(const uint8_t* bytes, size_t size) {
    GdkPixbufModule module;
    memset(&module, 0, sizeof module);
    whole_file_load_module(&module);
    FILE* file = size > 0 ? fmemopen((void*)bytes, size, "rb") : fopen("/dev/null", "rb");
    WPG_REQUIRE(file != nullptr);
    GError* error = nullptr;
    GdkPixbuf* pixbuf = module.load(file, &error);
    fclose(file);
    if (pixbuf == nullptr) RequireError(error);
    g_clear_error(&error);
    return pixbuf;
}

bool SamePixels(GdkPixbuf* a, GdkPixbuf* b) {
    const int width = gdk_pixbuf_get_width(a), height = gdk_pixbuf_get_height(a);
    if (width != gdk_pixbuf_get_width(b) || height != gdk_pixbuf_get_height(b)) return false;
    for (int y = 0; y < height; ++y) {
        if (memcmp(gdk_pixbuf_read_pixels(a) + (size_t)y * gdk_pixbuf_get_rowstride(a),
                   gdk_pixbuf_read_pixels(b) + (size_t)y * gdk_pixbuf_get_rowstride(b), (size_t)width * gdk_pixbuf_get_n_channels(a)) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    wpgfuzz::Tail tail(data, size);
    Asked asked;
    const uint8_t way = tail.Byte();
    asked.way = (SizeWay)(way & 3);
    const uint16_t width = tail.Word(), height = tail.Word();
    asked.width = asked.way == SIZE_SET_FIRST ? 1 + width % 1024 : 1 + width % 9;
    asked.height = asked.way == SIZE_SET_FIRST ? 1 + height % 1024 : 1 + height % 9;
    const bool cut = (tail.Byte() & 1) != 0;
    const uint16_t cut_at = tail.Word();
    guint chunks[4];
    for (guint& chunk : chunks) chunk = kChunkSizes[tail.Byte() & 15];
    const size_t file_size = tail.size;
    const size_t given = cut && file_size > 0 ? cut_at % file_size : file_size;

    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("wpg", nullptr);
    WPG_REQUIRE(loader != nullptr);
    g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared), &asked);
    if (asked.way == SIZE_SET_FIRST) {
        asked.wanted_width = asked.width;
        asked.wanted_height = asked.height;
        gdk_pixbuf_loader_set_size(loader, asked.width, asked.height);
    }
    GError* error = nullptr;
    bool ok = true;
    for (size_t at = 0, turn = 0; ok && at < given; ++turn) {
        // The chosen sizes for the first writes, over the header and the size's handover; the
        // rest in 4 KiB pieces, so that an input costs a few dozen handovers at most.
        const guint chunk = turn < FIRST_CHOSEN_WRITES ? chunks[turn % 4] : 4096;
        const size_t step = chunk < given - at ? chunk : given - at;
        ok = gdk_pixbuf_loader_write(loader, data + at, step, &error);
        if (!ok) RequireError(error);
        at += step;
    }
    g_clear_error(&error);
    const bool closed = gdk_pixbuf_loader_close(loader, &error);
    if (!closed) RequireError(error);
    g_clear_error(&error);
    GdkPixbuf* pixbuf = ok && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (ok && closed) {
        WPG_REQUIRE(pixbuf != nullptr);
        // Rasters are RGB, drawings RGBA rendered at the size asked, which the limit bounds.
        const bool drawn = gdk_pixbuf_get_has_alpha(pixbuf);
        WPG_REQUIRE(gdk_pixbuf_get_n_channels(pixbuf) == (drawn ? 4 : 3) && gdk_pixbuf_get_bits_per_sample(pixbuf) == 8);
        const uint64_t bounded_width = drawn ? gdk_pixbuf_get_width(pixbuf) : asked.file_width;
        const uint64_t bounded_height = drawn ? gdk_pixbuf_get_height(pixbuf) : asked.file_height;
        WPG_REQUIRE(asked.file_width > 0 && asked.file_height > 0 &&
                    bounded_width * bounded_height <= strtoull(getenv("WPG_MAX_PIXELS"), nullptr, 10));
        const int expected_width = asked.wanted_width > 0 ? asked.wanted_width : asked.file_width;
        const int expected_height = asked.wanted_height > 0 ? asked.wanted_height : asked.file_height;
        WPG_REQUIRE(gdk_pixbuf_get_width(pixbuf) == expected_width && gdk_pixbuf_get_height(pixbuf) == expected_height);
    }
    wpgfuzz::Note("pixbuf load: file %zu bytes, %zu given in chunks of %u %u %u %u, size way %d: written %d, closed %d",
                  file_size, given, chunks[0], chunks[1], chunks[2], chunks[3], (int)asked.way, ok, closed);
    // The same bytes whole: with no size asked and the same kind of pixbuf, the same pixels.
    if (given == file_size) {
        GdkPixbuf* whole = LoadWhole(data, file_size);
        // Success may differ: a picture that draws after a bitmap streams as the bitmap in pieces
        // and renders whole as the page (or fails there: past the limit at 96 dpi, damaged).
        if (whole != nullptr && pixbuf != nullptr && asked.way == SIZE_NONE &&
            gdk_pixbuf_get_has_alpha(whole) == gdk_pixbuf_get_has_alpha(pixbuf)) {
            WPG_REQUIRE(SamePixels(whole, pixbuf));
        }
        if (whole != nullptr) g_object_unref(whole);
    }
    g_object_unref(loader);
    return 0;
}
