/* The real WPG 2 files through gdk-pixbuf, as an application loads them: gdk_pixbuf_new_from_file
 * and a GdkPixbufLoader fed a few kilobytes at a time, each against GraphicsMagick's decode of
 * the same file (NAME.png beside it, read by gdk-pixbuf's own PNG loader), pixel by pixel.
 *
 *   real_wpg2_test FILE.WPG...      exit 0 when every file gives NAME.png's pixels both ways
 */
#include <stdio.h>
#include <string.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

/* The first pixel at which a and b differ in red, green or blue, as y * width + x; -1 when they
 * agree, -2 when their sizes differ. */
static long FirstDifference(GdkPixbuf* a, GdkPixbuf* b) {
    const int width = gdk_pixbuf_get_width(a), height = gdk_pixbuf_get_height(a);
    if (width != gdk_pixbuf_get_width(b) || height != gdk_pixbuf_get_height(b)) return -2;
    const guchar* pa = gdk_pixbuf_read_pixels(a);
    const guchar* pb = gdk_pixbuf_read_pixels(b);
    const int na = gdk_pixbuf_get_n_channels(a), nb = gdk_pixbuf_get_n_channels(b);
    const int sa = gdk_pixbuf_get_rowstride(a), sb = gdk_pixbuf_get_rowstride(b);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (memcmp(pa + (gsize)y * sa + (gsize)x * na, pb + (gsize)y * sb + (gsize)x * nb, 3) != 0) {
                return (long)y * width + x;
            }
        }
    }
    return -1;
}

/* The file fed to a sniffing loader in pieces of step bytes; NULL with *error on failure. */
static GdkPixbuf* LoadInPieces(const char* path, gsize step, GError** error) {
    gchar* data = NULL;
    gsize size = 0;
    if (!g_file_get_contents(path, &data, &size, error)) return NULL;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    gboolean ok = TRUE;
    for (gsize at = 0; ok && at < size; at += step) {
        ok = gdk_pixbuf_loader_write(loader, (const guchar*)data + at, MIN(step, size - at), error);
    }
    GError* close_error = NULL;
    const gboolean closed = gdk_pixbuf_loader_close(loader, ok ? error : &close_error);
    g_clear_error(&close_error);
    GdkPixbuf* pixbuf = ok && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : NULL;
    if (pixbuf != NULL) g_object_ref(pixbuf);
    g_object_unref(loader);
    g_free(data);
    return pixbuf;
}

/* 1 when both loads of path give the pixels of its NAME.png. */
static int SameAsGraphicsMagick(const char* path) {
    const size_t length = strlen(path);
    if (length < 4) return 0;
    gchar* png = g_strdup_printf("%.*s.png", (int)(length - 4), path);
    GError* error = NULL;
    GdkPixbuf* expected = gdk_pixbuf_new_from_file(png, &error);
    int same = expected != NULL;
    if (expected == NULL) fprintf(stderr, "%s: %s\n", png, error->message);
    g_clear_error(&error);
    const char* ways[] = {"gdk_pixbuf_new_from_file", "GdkPixbufLoader in 4096-byte pieces"};
    for (int way = 0; way < 2 && same; ++way) {
        GdkPixbuf* pixbuf = way == 0 ? gdk_pixbuf_new_from_file(path, &error) : LoadInPieces(path, 4096, &error);
        if (pixbuf == NULL) {
            fprintf(stderr, "%s: %s failed: %s\n", path, ways[way], error != NULL ? error->message : "no pixbuf");
            same = 0;
        } else {
            const long at = FirstDifference(pixbuf, expected);
            if (at != -1) {
                const int width = gdk_pixbuf_get_width(expected);
                if (at == -2) fprintf(stderr, "%s: %s: not the size of %s\n", path, ways[way], png);
                else fprintf(stderr, "%s: %s: differs from %s first at %ld,%ld\n", path, ways[way], png, at % width, at / width);
                same = 0;
            }
            g_object_unref(pixbuf);
        }
        g_clear_error(&error);
    }
    if (expected != NULL) g_object_unref(expected);
    g_free(png);
    return same;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s FILE.WPG...\n", argv[0]);
        return 2;
    }
    int failed = 0;
    for (int i = 1; i < argc; ++i) failed += !SameAsGraphicsMagick(argv[i]);
    printf("%d of %d real files load as GraphicsMagick decodes them\n", argc - 1 - failed, argc - 1);
    return failed == 0 ? 0 : 1;
}
