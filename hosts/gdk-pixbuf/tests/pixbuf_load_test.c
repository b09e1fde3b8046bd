/* The WPG loader through gdk-pixbuf's own API, as an application meets it.
 *
 *   pixbuf_load_test format FILE.wpg           the format gdk-pixbuf sniffs: name, MIME, extension
 *   pixbuf_load_test good FILE.wpg FILE.ppm N  the whole-file load and a GdkPixbufLoader fed N
 *                                              bytes at a time both give the PPM's pixels, and
 *                                              the loader's bands cover the rows in order
 *   pixbuf_load_test bad FILE.wpg WORDS        both loads fail in GDK_PIXBUF_ERROR, naming WORDS
 *   pixbuf_load_test scaled FILE.wpg FILE.ppm W H HOW:MOST
 *                                              a GdkPixbufLoader given the size W x H (set_size,
 *                                              4 KiB at a time) and gdk_pixbuf_new_from_file_at_scale
 *                                              (size-prepared) give the same W x H pixels, bands in
 *                                              order, which differ from gdk-pixbuf's own scaling of
 *                                              the PPM (HOW: tiles, its box filter, or nearest) by at
 *                                              most MOST; HOW "none" compares with nothing
 *   pixbuf_load_test save IN OUT.wpg OUT.png [KEY=VALUE...]
 *                                              saves IN (any format gdk-pixbuf reads) as WPG with
 *                                              the options, to a file and to a buffer with the
 *                                              same bytes, and as a PNG of the same pixels and dpi
 *                                              (the options', else IN's own) for `wpg encode`;
 *                                              OUT.wpg loads back with IN's pixels laid over
 *                                              white, and that dpi
 *   pixbuf_load_test save-fails IN WORDS [KEY=VALUE...]
 *                                              both saves fail in GDK_PIXBUF_ERROR, naming WORDS,
 *                                              and no file is left
 *   pixbuf_load_test make KIND OUT.png         writes a PNG the save tests need: "translucent"
 *                                              (RGBA, alpha 0 to 255) or "colors289"
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

/* Exercises the WPG format through gdk-pixbuf's public calls: sniffing, whole and incremental
   loads, loads at a given size, and saves to a file and to memory. main hands each run to one mode
   function; loads are judged against a PPM read by ReadPpm or against gdk-pixbuf's own scaling,
   saves by loading the result back. A Progress on the mode's stack gathers what the loader's
   signals report. CHECK adds to this shared counter and goes on, so modes still guard against
   NULL, release what they hold and return the count. A GError is cleared between calls, because
   each call needs to start with it NULL. */
static int failures = 0;

/* Prints the condition's own text before the message, so the message only has to supply the
   values. */
#define CHECK(condition, ...)                                   \
    do {                                                        \
        if (!(condition)) {                                     \
            fprintf(stderr, "FAILED %s: ", #condition);         \
            fprintf(stderr, __VA_ARGS__);                       \
            fputc('\n', stderr);                                \
            failures++;                                         \
        }                                                       \
    } while (0)

/* The pixels of a binary PPM (P6, maxval 255); NULL when it is not one. */
static guchar* ReadPpm(const char* path, int* width, int* height) {
    /* The caller frees the pixels with g_free. g_file_get_contents puts a zero byte after the
       data, which is what lets sscanf run over a file that is no text at all. */
    gchar* data = NULL;
    gsize size = 0;
    if (!g_file_get_contents(path, &data, &size, NULL)) return NULL;
    int maxval = 0, used = 0;
    guchar* pixels = NULL;
    /* %n stores how many characters the header took and is not counted in the result of 3. One
       whitespace byte follows maxval and then the samples, and the sizes must match exactly:
       "P6\n37 5\n255" is 11 characters, so a 37 x 5 image must be 11 + 1 + 555 = 567 bytes. A
       header with a comment in it, or a file with trailing bytes, is rejected. */
    if (sscanf(data, "P6 %d %d %d%n", width, height, &maxval, &used) == 3 && maxval == 255 &&
        (gsize)used + 1 + (gsize)*width * (gsize)*height * 3 == size) {
        pixels = g_memdup2(data + used + 1, (gsize)*width * (gsize)*height * 3);
    }
    g_free(data);
    return pixels;
}

/* Returns 1 only for an 8-bit, three-channel pixbuf of the given size, so a loader that added an
   alpha channel fails even if its colors match. The caller's CHECK reports the result. */
static int SamePixels(GdkPixbuf* pixbuf, const guchar* expected, int width, int height) {
    if (gdk_pixbuf_get_width(pixbuf) != width || gdk_pixbuf_get_height(pixbuf) != height ||
        gdk_pixbuf_get_n_channels(pixbuf) != 3 || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
        return 0;
    }
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < height; ++y) {
        /* The expected rows are packed at width * 3 bytes while the pixbuf's may be padded to its
           stride, so one memcmp over the whole image would not do. */
        if (memcmp(pixels + (gsize)y * stride, expected + (gsize)y * width * 3, (gsize)width * 3) != 0) return 0;
    }
    return 1;
}

/* Written only by the signal handlers. It must start as zeros, since the first band is expected at
   row 0, and it has to outlive the loader it is connected to. */
typedef struct {
    int prepared;      /* area-prepared signals */
    int bands;         /* area-updated signals */
    int next_row;      /* the row the next band must start at */
    int out_of_order;  /* bands that did not start there or did not span the width */
} Progress;

static void OnPrepared(GdkPixbufLoader* loader, gpointer data) {
    (void)loader;
    ((Progress*)data)->prepared++;
}

static void OnUpdated(GdkPixbufLoader* loader, int x, int y, int width, int height, gpointer data) {
    Progress* progress = data;
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    /* Each band must start where the last one ended and span the full width: after rows 0 to 15,
       next_row is 16 and a band at y = 20 or y = 8 is counted as out of order. */
    if (x != 0 || y != progress->next_row || width != gdk_pixbuf_get_width(pixbuf) || height <= 0) {
        progress->out_of_order++;
    }
    /* Set even after a misplaced band, so that a single gap is counted once and not again for each
       band that follows it. */
    progress->next_row = y + height;
    progress->bands++;
}

/* Feeds the file to a sniffing loader in pieces of step bytes, at the size asked for when
 * width > 0; the pixbuf, or NULL with *error. */
static GdkPixbuf* LoadIncrementallyAt(const char* path, gsize step, int width, int height, Progress* progress,
                                      int* increments, GError** error) {
    gchar* data = NULL;
    gsize size = 0;
    /* A file that cannot be read returns before *increments is set, so callers start it at 0. */
    if (!g_file_get_contents(path, &data, &size, error)) return NULL;
    /* No type is named, so gdk-pixbuf has to recognize the format from the first bytes, however
       small the pieces they arrive in. */
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    /* Fixed before any data goes in, because the size must be known by the time the pixbuf is
       created. */
    if (width > 0) gdk_pixbuf_loader_set_size(loader, width, height);
    g_signal_connect(loader, "area-prepared", G_CALLBACK(OnPrepared), progress);
    g_signal_connect(loader, "area-updated", G_CALLBACK(OnUpdated), progress);
    gboolean ok = TRUE;
    *increments = 0;
    for (gsize at = 0; ok && at < size; at += step) {
        /* MIN trims the last piece to what is left: 20 bytes with step 7 go in as 7, 7 and 6,
           which is three increments. */
        ok = gdk_pixbuf_loader_write(loader, (const guchar*)data + at, MIN(step, size - at), error);
        (*increments)++;
    }
    GError* close_error = NULL;
    /* After a failed write *error is already set and must not be passed on again, so the close
       reports into close_error, which is then dropped. After good writes, the close's own error is
       the one the caller gets. */
    gboolean closed = gdk_pixbuf_loader_close(loader, ok ? error : &close_error);
    g_clear_error(&close_error);
    GdkPixbuf* pixbuf = NULL;
    if (ok && closed) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        /* The loader holds the only reference so far; without this one the pixbuf would go with
           the unref below. */
        if (pixbuf != NULL) g_object_ref(pixbuf);
    }
    g_object_unref(loader);
    g_free(data);
    return pixbuf;
}

/* Width 0 means that no size is asked for, so the image comes at the file's own size. */
static GdkPixbuf* LoadIncrementally(const char* path, gsize step, Progress* progress, int* increments,
                                    GError** error) {
    return LoadIncrementallyAt(path, step, 0, 0, progress, increments, error);
}

static int Format(const char* path) {
    /* Looks at the file's content without loading the image. The format belongs to gdk-pixbuf and
       is not released, unlike the name and the two lists, which are copies. */
    GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path, NULL, NULL);
    CHECK(format != NULL, "%s: no format", path);
    if (format == NULL) return 1;
    gchar* name = gdk_pixbuf_format_get_name(format);
    gchar** mime = gdk_pixbuf_format_get_mime_types(format);
    gchar** extensions = gdk_pixbuf_format_get_extensions(format);
    CHECK(strcmp(name, "wpg") == 0, "name %s", name);
    /* The order matters as well as the content: the type tested here has to come first in the
       list, ahead of the two stock types. */
    CHECK(mime[0] != NULL && strcmp(mime[0], "image/x-wpg") == 0, "MIME type");
    /* shared-mime-info's types for the name and for the bytes, known with no database of ours */
    CHECK(mime[1] != NULL && strcmp(mime[1], "application/x-wpg") == 0 && mime[2] != NULL &&
          strcmp(mime[2], "application/vnd.wordperfect") == 0, "stock MIME types");
    CHECK(extensions[0] != NULL && strcmp(extensions[0], "wpg") == 0, "extension");
    printf("%s: format %s, %s, .%s\n", path, name, mime[0], extensions[0]);
    g_free(name);
    g_strfreev(mime);
    g_strfreev(extensions);
    return failures;
}

/* Both loads are held to the same pixels, so a fault that shows only when data arrives in pieces
   can be told from one in the decoding itself. */
static int Good(const char* path, const char* ppm, gsize step) {
    int width = 0, height = 0;
    guchar* expected = ReadPpm(ppm, &width, &height);
    CHECK(expected != NULL, "%s is no binary PPM", ppm);
    if (expected == NULL) return 1;

    GError* error = NULL;
    GdkPixbuf* whole = gdk_pixbuf_new_from_file(path, &error);
    CHECK(whole != NULL, "%s: %s", path, error ? error->message : "no pixbuf");
    if (whole != NULL) {
        CHECK(SamePixels(whole, expected, width, height), "%s: whole-file pixels differ from %s", path, ppm);
        g_object_unref(whole);
    }
    /* The same variable serves the next load, and a GError must be NULL when it is handed to a
       call. */
    g_clear_error(&error);

    Progress progress = {0, 0, 0, 0};
    int increments = 0;
    GdkPixbuf* streamed = LoadIncrementally(path, step, &progress, &increments, &error);
    CHECK(streamed != NULL, "%s: %s", path, error ? error->message : "no pixbuf");
    if (streamed != NULL) {
        CHECK(SamePixels(streamed, expected, width, height), "%s: incremental pixels differ from %s", path, ppm);
        g_object_unref(streamed);
    }
    g_clear_error(&error);
    CHECK(progress.prepared == 1, "%d area-prepared signals", progress.prepared);
    /* No band out of order means they joined edge to edge from row 0, and next_row equal to the
       height means that the last one reached the bottom; together they show that each row was
       announced exactly once. */
    CHECK(progress.out_of_order == 0 && progress.next_row == height,
          "bands out of order (%d) or short of the height (%d of %d rows)", progress.out_of_order,
          progress.next_row, height);
    printf("%s: %d x %d, %d bands of rows over %d increments of %zu bytes\n", path, width, height,
           progress.bands, increments, (size_t)step);
    g_free(expected);
    return failures;
}

static int Bad(const char* path, const char* words) {
    GError* error = NULL;
    GdkPixbuf* whole = gdk_pixbuf_new_from_file(path, &error);
    CHECK(whole == NULL, "%s: the whole-file load succeeded", path);
    /* The words may stand anywhere in the message, since gdk-pixbuf can add text of its own around
       the module's. */
    CHECK(error != NULL && error->domain == GDK_PIXBUF_ERROR && strstr(error->message, words) != NULL,
          "%s: whole-file error '%s', wanted '%s'", path, error ? error->message : "(none)", words);
    if (error != NULL) printf("%s: %s\n", path, error->message);
    g_clear_error(&error);
    if (whole != NULL) g_object_unref(whole);

    Progress progress = {0, 0, 0, 0};
    int increments = 0;
    /* Pieces of 7 bytes split multi-byte fields across writes, so the error also has to come out
       right when the data is incomplete at the time of a call. */
    GdkPixbuf* streamed = LoadIncrementally(path, 7, &progress, &increments, &error);
    CHECK(streamed == NULL, "%s: the incremental load succeeded", path);
    CHECK(error != NULL && error->domain == GDK_PIXBUF_ERROR && strstr(error->message, words) != NULL,
          "%s: incremental error '%s', wanted '%s'", path, error ? error->message : "(none)", words);
    g_clear_error(&error);
    if (streamed != NULL) g_object_unref(streamed);
    return failures;
}

/* The largest difference of two pixbufs' samples of the same size. */
static int MostDifferent(GdkPixbuf* a, GdkPixbuf* b) {
    int most = 0;
    /* Only a is measured. The caller must make sure that b has the same size and that both hold
       three bytes a pixel, or the loop reads beyond a row. */
    const int width = gdk_pixbuf_get_width(a), height = gdk_pixbuf_get_height(a);
    for (int y = 0; y < height; ++y) {
        const guchar* p = gdk_pixbuf_read_pixels(a) + (gsize)y * gdk_pixbuf_get_rowstride(a);
        const guchar* q = gdk_pixbuf_read_pixels(b) + (gsize)y * gdk_pixbuf_get_rowstride(b);
        /* The samples are promoted to int before the subtraction, so 10 - 250 is -240 and counts
           as 240 instead of wrapping. */
        for (int i = 0; i < width * 3; ++i) most = MAX(most, abs(p[i] - q[i]));
    }
    return most;
}

static int Scaled(const char* path, const char* ppm, int width, int height, const char* how) {
    /* The limit follows the colon: "tiles:2" gives 2. Without a colon it is -1, which no
       difference can meet, so only "none" can go without one. */
    const int most = strchr(how, ':') != NULL ? atoi(strchr(how, ':') + 1) : -1;
    /* Anything that does not start with "nearest" gets the tiles filter, "none" included; its
       reference is still made and its difference printed, just not judged. */
    const GdkInterpType interp = strncmp(how, "nearest", 7) == 0 ? GDK_INTERP_NEAREST : GDK_INTERP_TILES;
    int full_width = 0, full_height = 0;
    guchar* expected = ReadPpm(ppm, &full_width, &full_height);
    CHECK(expected != NULL, "%s is no binary PPM", ppm);
    if (expected == NULL) return 1;
    /* Wraps the PPM's samples without copying them and with no destroy function, so expected has
       to stay allocated until full is released at the end. */
    GdkPixbuf* full = gdk_pixbuf_new_from_data(expected, GDK_COLORSPACE_RGB, FALSE, 8, full_width, full_height,
                                               full_width * 3, NULL, NULL);
    /* A new pixbuf with its own pixels, made by gdk-pixbuf from the full-size image, to set
       against the module's own result. */
    GdkPixbuf* reference = gdk_pixbuf_scale_simple(full, width, height, interp);

    GError* error = NULL;
    Progress progress = {0, 0, 0, 0};
    int increments = 0;
    GdkPixbuf* streamed = LoadIncrementallyAt(path, 4096, width, height, &progress, &increments, &error);
    CHECK(streamed != NULL, "%s: %s", path, error ? error->message : "no pixbuf");
    g_clear_error(&error);
    /* FALSE drops the aspect ratio, so the result is exactly width x height as in the streamed
       load. With TRUE it could come out smaller on one side. */
    GdkPixbuf* at_scale = gdk_pixbuf_new_from_file_at_scale(path, width, height, FALSE, &error);
    CHECK(at_scale != NULL, "%s: %s", path, error ? error->message : "no pixbuf");
    g_clear_error(&error);
    /* Stays -1, and is printed so, when no comparison was made. */
    int differ = -1;
    if (streamed != NULL && at_scale != NULL) {
        CHECK(gdk_pixbuf_get_width(streamed) == width && gdk_pixbuf_get_height(streamed) == height &&
              gdk_pixbuf_get_width(at_scale) == width && gdk_pixbuf_get_height(at_scale) == height,
              "%s: sizes %d x %d and %d x %d, wanted %d x %d", path, gdk_pixbuf_get_width(streamed),
              gdk_pixbuf_get_height(streamed), gdk_pixbuf_get_width(at_scale), gdk_pixbuf_get_height(at_scale),
              width, height);
        /* A reduction's resolution is no longer the file's: it carries none. */
        if (width < full_width || height < full_height) {
            /* A width or height below the original is enough: 100 x 80 made from 100 x 90 must
               carry neither option. */
            CHECK(gdk_pixbuf_get_option(streamed, "x-dpi") == NULL && gdk_pixbuf_get_option(streamed, "y-dpi") == NULL,
                  "%s: a reduction carries a resolution", path);
        }
        /* MostDifferent relies on equal sizes, so the pixels are compared only when nothing has
           failed before, the size check above included. */
        if (failures == 0) {
            CHECK(MostDifferent(streamed, at_scale) == 0, "%s: the two loads differ", path);
            differ = MostDifferent(streamed, reference);
            /* "none" settles the condition before most is looked at, so its missing limit does no
               harm. */
            CHECK(strcmp(how, "none") == 0 || differ <= most, "%s: %d from gdk-pixbuf's scaling, more than %d", path,
                  differ, most);
        }
        /* Bands are the pixbuf's rows; an enlargement is gdk-pixbuf's, which reports none. */
        CHECK(progress.prepared == 1, "%d area-prepared signals", progress.prepared);
        /* Zero bands are accepted, but once a single band is reported, the bands have to reach the
           last row. */
        CHECK(progress.out_of_order == 0 && (progress.bands == 0 || progress.next_row == height),
              "bands out of order (%d) or short of the height (%d of %d rows)", progress.out_of_order,
              progress.next_row, height);
    }
    printf("%s: %d x %d at %d x %d, %d from gdk-pixbuf's own scaling (%s), %d bands\n", path, full_width,
           full_height, width, height, differ, how, progress.bands);
    if (streamed != NULL) g_object_unref(streamed);
    if (at_scale != NULL) g_object_unref(at_scale);
    g_object_unref(reference);
    g_object_unref(full);
    g_free(expected);
    return failures;
}

/* IN's pixels laid over white, as the WPG saver and `wpg encode` see them: 8-bit RGB rows. */
static guchar* OverWhiteRgb(GdkPixbuf* pixbuf) {
    /* The result is packed, width * 3 bytes a row with no padding, which is the layout SamePixels
       expects. The caller frees it with g_free. */
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    guchar* rgb = g_malloc((gsize)width * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const guchar* p = pixels + (gsize)y * stride + (gsize)x * channels;
            /* Three-channel images have no fourth byte to read and count as opaque, which makes
               the blend below return each sample unchanged. */
            const int alpha = channels == 4 ? p[3] : 255;
            for (int c = 0; c < 3; ++c) {
                /* Adding 127 before dividing rounds to nearest. A sample of 128 at alpha 100 gives
                   12800 + 255 * 155 = 52325, plus 127 is 52452, and / 255 gives 205. Alpha 0 gives
                   255 whatever the color. The saver has to round the same way, because the pixels
                   are compared exactly. */
                rgb[((gsize)y * width + x) * 3 + c] = (guchar)((p[c] * alpha + 255 * (255 - alpha) + 127) / 255);
            }
        }
    }
    return rgb;
}

/* The KEY=VALUE arguments as gdk-pixbuf's option arrays. */
static void SaveOptions(int count, char** given, gchar*** keys, gchar*** values) {
    /* The two arrays grow in step, so a key and its value share an index. Both strings are copies,
       which lets the caller release everything with g_strfreev. */
    GPtrArray* k = g_ptr_array_new();
    GPtrArray* v = g_ptr_array_new();
    for (int i = 0; i < count; ++i) {
        /* Splits at the first equals sign, so a value may contain more of them: "a=b=c" is key "a"
           with value "b=c". An argument with none is skipped. */
        const char* equals = strchr(given[i], '=');
        if (equals == NULL) continue;
        g_ptr_array_add(k, g_strndup(given[i], (gsize)(equals - given[i])));
        g_ptr_array_add(v, g_strdup(equals + 1));
    }
    /* gdk-pixbuf finds the end of the options by a NULL key, so even an empty list needs this
       entry. */
    g_ptr_array_add(k, NULL);
    g_ptr_array_add(v, NULL);
    *keys = (gchar**)g_ptr_array_free(k, FALSE);
    *values = (gchar**)g_ptr_array_free(v, FALSE);
}

/* The value of key among the options, or NULL. */
static const gchar* OptionValue(gchar** keys, gchar** values, const char* key) {
    /* Returns the array's own string, good only until the arrays are freed. For a key given twice,
       the first one counts. */
    for (int i = 0; keys[i] != NULL; ++i) {
        if (strcmp(keys[i], key) == 0) return values[i];
    }
    return NULL;
}

/* The image a save test starts from and its options, or NULL with a failure counted. */
static GdkPixbuf* LoadToSave(const char* in, int count, char** given, gchar*** keys, gchar*** values) {
    /* The keys and values are filled in only on success, so after a NULL the caller has nothing to
       release. */
    GError* error = NULL;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(in, &error);
    CHECK(pixbuf != NULL, "%s: %s", in, error ? error->message : "no pixbuf");
    g_clear_error(&error);
    if (pixbuf != NULL) SaveOptions(count, given, keys, values);
    return pixbuf;
}

/* A saved file has to pass three ways: equal bytes from both save calls, equal pixels after
   loading it back, and the same resolution in its options. */
static int Save(const char* in, const char* wpg, const char* png, int count, char** given) {
    gchar** keys = NULL;
    gchar** values = NULL;
    GdkPixbuf* pixbuf = LoadToSave(in, count, given, &keys, &values);
    if (pixbuf == NULL) return 1;
    GError* error = NULL;

    CHECK(gdk_pixbuf_savev(pixbuf, wpg, "wpg", keys, values, &error), "%s: %s", wpg,
          error ? error->message : "no error");
    g_clear_error(&error);
    gchar* saved = NULL;
    gsize saved_size = 0;
    CHECK(g_file_get_contents(wpg, &saved, &saved_size, NULL), "%s: not written", wpg);
    gchar* buffer = NULL;
    gsize buffer_size = 0;
    CHECK(gdk_pixbuf_save_to_bufferv(pixbuf, &buffer, &buffer_size, "wpg", keys, values, &error),
          "to a buffer: %s", error ? error->message : "no error");
    g_clear_error(&error);
    /* The sizes are compared before the bytes, so memcmp never runs past the shorter of the two. */
    CHECK(saved != NULL && buffer != NULL && buffer_size == saved_size && memcmp(saved, buffer, saved_size) == 0,
          "the buffer's %zu bytes differ from the file's %zu", (size_t)buffer_size, (size_t)saved_size);

    /* The PNG for `wpg encode`: the same pixels and dpi, nothing else asked of the PNG saver. */
    const gchar* dpi_keys[3] = {NULL, NULL, NULL};
    const gchar* dpi_values[3] = {NULL, NULL, NULL};
    int dpi_count = 0;
    const char* names[] = {"x-dpi", "y-dpi"};
    const gchar* x_dpi = OptionValue(keys, values, "x-dpi");
    const gchar* y_dpi = OptionValue(keys, values, "y-dpi");
    /* The image's own resolution is used only when neither option was given. With just x-dpi=300,
       IN's y-dpi is not mixed in. */
    if (x_dpi == NULL && y_dpi == NULL) {
        x_dpi = gdk_pixbuf_get_option(pixbuf, "x-dpi");
        y_dpi = gdk_pixbuf_get_option(pixbuf, "y-dpi");
    }
    /* A single value serves both directions: x-dpi=300 alone gives {300, 300}. With none at all,
       both stay NULL. */
    const gchar* dpi[] = {x_dpi ? x_dpi : y_dpi, y_dpi ? y_dpi : x_dpi};
    for (int i = 0; i < 2; ++i) {
        /* Present entries are packed to the front, because a NULL key in first place would end the
           list before the second. The arrays have three places so that a NULL always remains after
           two entries. */
        if (dpi[i] == NULL) continue;
        dpi_keys[dpi_count] = names[i];
        dpi_values[dpi_count++] = dpi[i];
    }
    CHECK(gdk_pixbuf_savev(pixbuf, png, "png", (gchar**)dpi_keys, (gchar**)dpi_values, &error), "%s: %s", png,
          error ? error->message : "no error");
    g_clear_error(&error);

    GdkPixbuf* back = gdk_pixbuf_new_from_file(wpg, &error);
    CHECK(back != NULL, "%s does not load back: %s", wpg, error ? error->message : "no pixbuf");
    g_clear_error(&error);
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    if (back != NULL) {
        guchar* expected = OverWhiteRgb(pixbuf);
        /* The loaded image must also have lost its alpha channel, since SamePixels takes three
           channels only. */
        CHECK(SamePixels(back, expected, width, height), "%s: pixels differ from %s's", wpg, in);
        g_free(expected);
        for (int i = 0; i < 2; ++i) {
            const gchar* got = gdk_pixbuf_get_option(back, names[i]);
            /* g_strcmp0 accepts NULL and finds two NULLs equal, so an image saved without a
               resolution must load back without one. */
            CHECK(g_strcmp0(got, dpi[i]) == 0, "%s: %s is %s, saved with %s", wpg, names[i], got ? got : "(none)",
                  dpi[i] ? dpi[i] : "(none)");
        }
        g_object_unref(back);
    }
    printf("%s: %d x %d saved as %zu bytes of WPG, dpi %s\n", in, width, height, (size_t)saved_size,
           dpi[0] ? dpi[0] : "(none)");
    g_free(saved);
    g_free(buffer);
    /* The dpi strings point into these arrays or into the pixbuf, so both are released only after
       the last message has been printed. */
    g_strfreev(keys);
    g_strfreev(values);
    g_object_unref(pixbuf);
    return failures;
}

static int SaveFails(const char* in, const char* words, int count, char** given) {
    gchar** keys = NULL;
    gchar** values = NULL;
    GdkPixbuf* pixbuf = LoadToSave(in, count, given, &keys, &values);
    if (pixbuf == NULL) return 1;
    GError* error = NULL;
    /* A name next to IN, so the test needs write access to that directory, and a file of that name
       from before would fail the check for leftovers. */
    gchar* path = g_strconcat(in, ".refused.wpg", NULL);
    CHECK(!gdk_pixbuf_savev(pixbuf, path, "wpg", keys, values, &error), "%s: the save succeeded", path);
    CHECK(error != NULL && error->domain == GDK_PIXBUF_ERROR && strstr(error->message, words) != NULL,
          "%s: error '%s', wanted '%s'", in, error ? error->message : "(none)", words);
    if (error != NULL) printf("%s: %s\n", in, error->message);
    g_clear_error(&error);
    /* The refusal must also clean up: a partly written file would look like a finished save to an
       application. */
    CHECK(!g_file_test(path, G_FILE_TEST_EXISTS), "%s was left behind", path);
    gchar* buffer = NULL;
    gsize size = 0;
    CHECK(!gdk_pixbuf_save_to_bufferv(pixbuf, &buffer, &size, "wpg", keys, values, &error),
          "the save to a buffer succeeded");
    /* The two save calls reach the module by different routes, so the buffer's refusal is checked
       for the same words separately. */
    CHECK(error != NULL && strstr(error->message, words) != NULL, "to a buffer: error '%s', wanted '%s'",
          error ? error->message : "(none)", words);
    g_clear_error(&error);
    g_free(buffer);
    g_free(path);
    g_strfreev(keys);
    g_strfreev(values);
    g_object_unref(pixbuf);
    return failures;
}

/* The images are computed, not stored, so each run writes the same pixels and the tests need no
   binary files for them. */
static int Make(const char* kind, const char* png) {
    GdkPixbuf* pixbuf = NULL;
    if (strcmp(kind, "translucent") == 0) {
        /* Five colors at alpha 0, 100, 200 and 255: fewer than 16 colors once laid over white. */
        static const guchar colors[5][3] = {{0, 0, 0}, {255, 0, 0}, {0, 128, 255}, {255, 255, 255}, {30, 60, 90}};
        static const guchar alphas[4] = {0, 100, 200, 255};
        pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 37, 5);
        for (int y = 0; y < 5; ++y) {
            guchar* row = gdk_pixbuf_get_pixels(pixbuf) + (gsize)y * gdk_pixbuf_get_rowstride(pixbuf);
            for (int x = 0; x < 37; ++x) {
                memcpy(row + 4 * x, colors[(x + y) % 5], 3);
                /* Alpha changes every 5 pixels, and 5 neighbors hold all five colors, so the first
                   20 pixels of a row show each color at each alpha. Over white, alpha 0 and the
                   white color all fall together, leaving at most 1 + 4 * 3 = 13 colors. */
                row[4 * x + 3] = alphas[(x / 5 + y) % 4];
            }
        }
    } else if (strcmp(kind, "colors289") == 0) {
        pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 17, 17);
        for (int y = 0; y < 17; ++y) {
            guchar* row = gdk_pixbuf_get_pixels(pixbuf) + (gsize)y * gdk_pixbuf_get_rowstride(pixbuf);
            for (int x = 0; x < 17; ++x) {
                /* Red and green step by 15 from 0 to 16 * 15 = 240, so each of the 17 x 17 pixels
                   has a color of its own: 289, which is 33 more than a one-byte index can tell
                   apart. */
                row[3 * x] = (guchar)(x * 15);
                row[3 * x + 1] = (guchar)(y * 15);
                row[3 * x + 2] = 7;
            }
        }
    }
    /* Names the unknown kind; the test after it is still needed, as CHECK does not return. */
    CHECK(pixbuf != NULL, "no such kind: %s", kind);
    if (pixbuf == NULL) return 1;
    GError* error = NULL;
    CHECK(gdk_pixbuf_save(pixbuf, png, "png", &error, NULL), "%s: %s", png, error ? error->message : "no error");
    g_clear_error(&error);
    g_object_unref(pixbuf);
    return failures;
}

int main(int argc, char** argv) {
    /* The modes return a count of failures, and != 0 turns it into 0 or 1. An exit status keeps
       only its low 8 bits on Unix systems, so a bare count of 256 would pass for success. */
    if (argc == 3 && strcmp(argv[1], "format") == 0) return Format(argv[2]) != 0;
    if (argc == 5 && strcmp(argv[1], "good") == 0) return Good(argv[2], argv[3], (gsize)atol(argv[4])) != 0;
    if (argc == 4 && strcmp(argv[1], "bad") == 0) return Bad(argv[2], argv[3]) != 0;
    if (argc == 7 && strcmp(argv[1], "scaled") == 0) {
        return Scaled(argv[2], argv[3], atoi(argv[4]), atoi(argv[5]), argv[6]) != 0;
    }
    /* Whatever follows the fixed arguments is passed on as options: with argc 7, the two from
       argv[5] on. None at all is fine too. */
    if (argc >= 5 && strcmp(argv[1], "save") == 0) return Save(argv[2], argv[3], argv[4], argc - 5, argv + 5) != 0;
    if (argc >= 4 && strcmp(argv[1], "save-fails") == 0) return SaveFails(argv[2], argv[3], argc - 4, argv + 4) != 0;
    if (argc == 4 && strcmp(argv[1], "make") == 0) return Make(argv[2], argv[3]) != 0;
    fprintf(stderr,
            "usage: %s format FILE | good FILE PPM STEP | bad FILE WORDS | scaled FILE PPM W H HOW:MOST |\n"
            "       save IN OUT.wpg OUT.png [KEY=VALUE...] |\n"
            "       save-fails IN WORDS [KEY=VALUE...] | make KIND OUT.png\n", argv[0]);
    return 2;
}
