/* Drawings through gdk-pixbuf, against `wpg decode`'s PNG renders at the same size.
 *   pixbuf_drawing_test size FILE                   the size a plain load gives (96 dpi): "W H"
 *   pixbuf_drawing_test same FILE PNG W H PIECE     a load at W x H (0 0: a plain whole-file load)
 *                                                   in pieces of PIECE bytes (0: the whole file),
 *                                                   the pixels PNG's exactly
 *   pixbuf_drawing_test thumb FILE PNG SIDE         a load that answers size-prepared with SIDE
 *                                                   a side, as thumbnailers do: rendered straight
 *                                                   at that size (the prepared pixbuf's), PNG's
 *   pixbuf_drawing_test mutants FILE SEED COUNT     seeded mutants, whole and in pieces: a
 *                                                   pixbuf or a clean "WPG: " GError each
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

/* Drives gdk-pixbuf's plain file load and its incremental loader over one file, then compares
   size, alpha and pixel rows with a reference pixbuf, or, for mutated input, only checks the kind
   of outcome. main picks one mode per run; LoadPieces does the incremental loads, and its two
   signal handlers report back through a Watch that the calling mode keeps on its stack. CHECK
   raises this one counter and carries on, so code after a check still has to guard against a NULL
   result. The comparing modes take their exit status from the counter, while Size only prints and
   returns its own. */
static int failures = 0;
/* The first argument after the condition must be a string literal, since it is pasted onto "FAIL:
   ". */
#define CHECK(cond, ...)                               \
    do {                                               \
        if (!(cond)) {                                 \
            fprintf(stderr, "FAIL: " __VA_ARGS__);     \
            fprintf(stderr, "\n");                     \
            ++failures;                                \
        }                                              \
    } while (0)

/* The first three fields are the mode's instructions to OnSize, the rest is what the handlers saw.
   Same, Thumb and Mutants fill it by position, so a field added or moved here means changing their
   initializers too. */
typedef struct {
    int ask_width, ask_height; /* set_size's answer; 0: none */
    int thumb_side;            /* size-prepared's answer; 0: none */
    int offered_width, offered_height;
    int prepared_width, prepared_height;
    int size_calls, prepared_calls;
} Watch;

/* Runs inside a loader write or close, once the image's size is known and before its pixbuf
   exists, which is the last moment a set_size call can still take effect. */
static void OnSize(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    Watch* watch = data;
    ++watch->size_calls;
    watch->offered_width = width;
    watch->offered_height = height;
    if (watch->ask_width > 0) gdk_pixbuf_loader_set_size(loader, watch->ask_width, watch->ask_height);
    if (watch->thumb_side > 0 && width > 0 && height > 0) {
        int w = watch->thumb_side, h = watch->thumb_side;
        /* The longer side becomes thumb_side and the other keeps the proportion, rounded to
           nearest: 800 x 600 with side 128 gives 128 x 96, and 600 x 800 gives 96 x 128. */
        if (width >= height) h = (int)((double)height * w / width + 0.5);
        else w = (int)((double)width * h / height + 0.5);
        /* A very flat or narrow image can round to 0: 1000 x 2 with side 100 gives h = (int)(0.2 +
           0.5) = 0, which is raised to 1. */
        gdk_pixbuf_loader_set_size(loader, w < 1 ? 1 : w, h < 1 ? 1 : h);
    }
}

/* Notes the size the pixbuf has when it is first announced, so Thumb can tell a direct render from
   one that was scaled afterwards. The loader keeps ownership of the pixbuf, so nothing is released
   here. */
static void OnPrepared(GdkPixbufLoader* loader, gpointer data) {
    Watch* watch = data;
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    ++watch->prepared_calls;
    watch->prepared_width = gdk_pixbuf_get_width(pixbuf);
    watch->prepared_height = gdk_pixbuf_get_height(pixbuf);
}

/* On 1 the caller owns *bytes and releases it with g_free. On 0 the reason is already printed, but
   failures is unchanged, so callers return their own nonzero status. */
static int ReadAll(const char* path, guchar** bytes, gsize* size) {
    GError* error = NULL;
    if (!g_file_get_contents(path, (gchar**)bytes, size, &error)) {
        fprintf(stderr, "%s: %s\n", path, error->message);
        g_error_free(error);
        return 0;
    }
    return 1;
}

/* A loader fed bytes in pieces (0: all at once); the pixbuf (a reference of the caller's) or NULL
 * with *error set. */
static GdkPixbuf* LoadPieces(const guchar* bytes, gsize size, gsize piece, Watch* watch, GError** error) {
    /* Naming the type skips format sniffing, so the bytes reach the WPG module even where a mutant
       would no longer be recognized. NULL here means gdk-pixbuf has no such loader to offer. */
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("wpg", error);
    if (loader == NULL) return NULL;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSize), watch);
    g_signal_connect(loader, "area-prepared", G_CALLBACK(OnPrepared), watch);
    gboolean ok = TRUE;
    if (piece == 0) piece = size > 0 ? size : 1;
    for (gsize at = 0; ok && at < size; at += piece) {
        /* The last piece is cut to what remains: 10000 bytes in pieces of 4096 go in as 4096, 4096
           and 1808. */
        ok = gdk_pixbuf_loader_write(loader, bytes + at, size - at < piece ? size - at : piece, error);
    }
    if (ok) {
        /* Closing tells the module that no more data comes, so a truncated file may be refused
           only here; its result counts as much as the writes'. */
        ok = gdk_pixbuf_loader_close(loader, error);
    } else {
        /* A loader has to be closed before its last reference goes. The failed write has already
           filled *error, so this close must not be given it again. */
        gdk_pixbuf_loader_close(loader, NULL);
    }
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : NULL;
    /* The pixbuf belongs to the loader, so the caller's reference has to be taken before the
       loader is released. */
    if (pixbuf != NULL) g_object_ref(pixbuf);
    g_object_unref(loader);
    return pixbuf;
}

/* The pixels of two RGBA pixbufs, byte for byte. */
static void SamePixels(const char* what, GdkPixbuf* got, GdkPixbuf* want) {
    const int width = gdk_pixbuf_get_width(want), height = gdk_pixbuf_get_height(want);
    CHECK(gdk_pixbuf_get_has_alpha(got), "%s: no alpha", what);
    CHECK(gdk_pixbuf_get_width(got) == width && gdk_pixbuf_get_height(got) == height, "%s: %d x %d, want %d x %d",
          what, gdk_pixbuf_get_width(got), gdk_pixbuf_get_height(got), width, height);
    /* Counts any failure so far in the run, not just the two checks above. After a size or alpha
       mismatch, the loop below would read past the smaller pixbuf's rows. */
    if (failures > 0 || !gdk_pixbuf_get_has_alpha(want)) {
        CHECK(gdk_pixbuf_get_has_alpha(want), "%s: the reference has no alpha", what);
        return;
    }
    const guchar* a = gdk_pixbuf_read_pixels(got);
    const guchar* b = gdk_pixbuf_read_pixels(want);
    long differ = 0;
    for (int y = 0; y < height; ++y) {
        /* Rows are compared one at a time because the two rowstrides may differ and padding bytes
           mean nothing. Each differing row adds 1, so the total is in rows, not pixels. */
        differ += memcmp(a + (gsize)y * gdk_pixbuf_get_rowstride(got), b + (gsize)y * gdk_pixbuf_get_rowstride(want),
                         (gsize)width * 4) != 0;
    }
    CHECK(differ == 0, "%s: %ld of %d rows differ", what, differ, height);
}

/* The caller owns the result. A reference that cannot be read counts as a failure, and NULL tells
   the mode to stop. */
static GdkPixbuf* Reference(const char* png) {
    GError* error = NULL;
    GdkPixbuf* want = gdk_pixbuf_new_from_file(png, &error);
    if (want == NULL) {
        fprintf(stderr, "FAIL: %s: %s\n", png, error->message);
        g_error_free(error);
        ++failures;
    }
    return want;
}

/* Only the two numbers go to stdout, and errors go to stderr, so a calling script can read the
   size directly. */
static int Size(const char* path) {
    GError* error = NULL;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path, &error);
    if (pixbuf == NULL) {
        fprintf(stderr, "FAIL: %s: %s\n", path, error->message);
        g_error_free(error);
        return 1;
    }
    printf("%d %d\n", gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf));
    g_object_unref(pixbuf);
    return 0;
}

static int Same(const char* path, const char* png, int width, int height, gsize piece) {
    GdkPixbuf* want = Reference(png);
    if (want == NULL) return 1;
    GError* error = NULL;
    GdkPixbuf* got;
    Watch watch = {width, height, 0, 0, 0, 0, 0, 0, 0};
    /* Width 0 selects the plain load, where piece is ignored and the Watch stays unused. */
    if (width == 0) {
        got = gdk_pixbuf_new_from_file(path, &error);
    } else {
        guchar* bytes;
        gsize size;
        if (!ReadAll(path, &bytes, &size)) return 1;
        got = LoadPieces(bytes, size, piece, &watch, &error);
        g_free(bytes);
        /* Applies only when a pixbuf came back: a load that failed may rightly have stopped before
           the signal. */
        CHECK(got == NULL || watch.prepared_calls == 1, "%s: %d area-prepared calls", path, watch.prepared_calls);
    }
    CHECK(got != NULL, "%s: %s", path, error != NULL ? error->message : "no pixbuf");
    if (got != NULL) {
        SamePixels(path, got, want);
        g_object_unref(got);
    }
    if (error != NULL) g_error_free(error);
    g_object_unref(want);
    if (failures == 0 && width == 0) printf("%s: a plain load at 96 dpi, the same pixels\n", path);
    if (failures == 0 && width > 0) {
        printf("%s: %d x %d in pieces of %lu, the same pixels\n", path, width, height, (unsigned long)piece);
    }
    return failures != 0;
}

/* The reference PNG has to be rendered at exactly the size OnSize works out from side, because
   both the prepared size and the pixels are held against it. */
static int Thumb(const char* path, const char* png, int side) {
    GdkPixbuf* want = Reference(png);
    guchar* bytes;
    gsize size;
    if (want == NULL || !ReadAll(path, &bytes, &size)) return 1;
    Watch watch = {0, 0, side, 0, 0, 0, 0, 0, 0};
    GError* error = NULL;
    GdkPixbuf* got = LoadPieces(bytes, size, 4096, &watch, &error);
    g_free(bytes);
    CHECK(got != NULL, "%s: %s", path, error != NULL ? error->message : "no pixbuf");
    /* The one pixbuf the loader made is the one prepared: at the thumbnail's size, never the page's. */
    CHECK(watch.size_calls == 1 && watch.prepared_calls == 1, "%s: %d size-prepared, %d area-prepared", path,
          watch.size_calls, watch.prepared_calls);
    CHECK(watch.prepared_width == gdk_pixbuf_get_width(want) && watch.prepared_height == gdk_pixbuf_get_height(want),
          "%s: prepared %d x %d (offered %d x %d)", path, watch.prepared_width, watch.prepared_height,
          watch.offered_width, watch.offered_height);
    if (got != NULL) {
        SamePixels(path, got, want);
        g_object_unref(got);
    }
    if (error != NULL) g_error_free(error);
    g_object_unref(want);
    if (failures == 0) {
        printf("%s: offered %d x %d, rendered straight at %d x %d\n", path, watch.offered_width, watch.offered_height,
               watch.prepared_width, watch.prepared_height);
    }
    return failures != 0;
}

/* A load's outcome must be a pixbuf or a GError of gdk-pixbuf's domain that says it is ours. */
static void Clean(const char* what, unsigned index, GdkPixbuf* pixbuf, GError* error) {
    /* Clean consumes both arguments, releasing the pixbuf and the error, so the caller must not
       touch either afterwards. */
    if (pixbuf != NULL) {
        g_object_unref(pixbuf);
        CHECK(error == NULL, "%s mutant %u: a pixbuf and an error", what, index);
    } else {
        CHECK(error != NULL, "%s mutant %u: no pixbuf and no error", what, index);
        if (error != NULL) {
            CHECK(error->domain == GDK_PIXBUF_ERROR && strstr(error->message, "WPG: ") != NULL,
                  "%s mutant %u: error \"%s\"", what, index, error->message);
        }
    }
    if (error != NULL) g_error_free(error);
}

static int Mutants(const char* path, unsigned seed, unsigned count) {
    guchar* bytes;
    gsize size;
    /* The size test also keeps the modulus size - 4 below from being zero or wrapping around. */
    if (!ReadAll(path, &bytes, &size) || size < 17) return 1;
    gchar* temp = NULL;
    const int fd = g_file_open_tmp("wpg-mutant-XXXXXX.wpg", &temp, NULL);
    if (fd < 0) return 1;
    /* Only the unique name is needed; the file's contents are replaced for each mutant. */
    close(fd);
    guchar* mutant = g_malloc(size);
    /* A linear congruential generator in 32-bit wrapping arithmetic, so the same FILE, SEED and
       COUNT give the same mutants on each run and a reported index can be reproduced. */
    guint32 state = seed * 2654435761u + 1;
    unsigned loaded = 0;
    for (unsigned i = 0; i < count; ++i) {
        memcpy(mutant, bytes, size);
        gsize length = size;
        /* A few bytes changed past the header's signature, sometimes the file cut short too. */
        const unsigned changes = 1 + (state = state * 1103515245u + 12345u) % 8;
        for (unsigned c = 0; c < changes; ++c) {
            state = state * 1103515245u + 12345u;
            /* Offsets run from 4 to size - 1, leaving the first four bytes intact: for 100 bytes,
               4 + r % 96 gives 4 to 99. */
            const gsize at = 4 + (state >> 8) % (size - 4);
            state = state * 1103515245u + 12345u;
            mutant[at] = (guchar)(state >> 16);
        }
        state = state * 1103515245u + 12345u;
        /* One value in four shortens the file, to between 1 and size bytes, so the mutant is never
           empty. */
        if ((state >> 16) % 4 == 0) length = 1 + (state >> 4) % size;
        GError* error = NULL;
        if (!g_file_set_contents(temp, (const gchar*)mutant, (gssize)length, NULL)) return 1;
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(temp, &error);
        loaded += pixbuf != NULL;
        Clean("whole", i, pixbuf, error);
        /* All zeros: OnSize then only records, and the drawing keeps its own size. */
        Watch watch = {0, 0, 0, 0, 0, 0, 0, 0, 0};
        error = NULL;
        /* Piece sizes cycle from 1 to 997 with the index: mutant 0 goes in byte by byte, mutant
           996 in pieces of 997, and mutant 997 byte by byte again. */
        pixbuf = LoadPieces(mutant, length, 1 + i % 997, &watch, &error);
        Clean("pieces", i, pixbuf, error);
    }
    remove(temp);
    g_free(temp);
    g_free(mutant);
    g_free(bytes);
    if (failures == 0) printf("%s: %u mutants, %u of them loaded, every other refused cleanly\n", path, count, loaded);
    return failures != 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "size") == 0) return Size(argv[2]);
    if (argc == 7 && strcmp(argv[1], "same") == 0) {
        return Same(argv[2], argv[3], atoi(argv[4]), atoi(argv[5]), (gsize)strtoul(argv[6], NULL, 10));
    }
    if (argc == 5 && strcmp(argv[1], "thumb") == 0) return Thumb(argv[2], argv[3], atoi(argv[4]));
    if (argc == 5 && strcmp(argv[1], "mutants") == 0) {
        return Mutants(argv[2], (unsigned)strtoul(argv[3], NULL, 10), (unsigned)strtoul(argv[4], NULL, 10));
    }
    fprintf(stderr, "usage: %s size FILE | same FILE PNG W H PIECE | thumb FILE PNG SIDE | mutants FILE SEED COUNT\n",
            argv[0]);
    /* Status 2 sets a wrong command line apart from a failed test, which gives 1. */
    return 2;
}
