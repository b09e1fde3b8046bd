// The gdk-pixbuf saver for WPG: a pixbuf's colors become the file's color map and depth by the
// rule wpg encode follows (platform/host/save_colors.h), and the WPG 1 module's fltSave writes the
// file into a memory file of our kernel, whose bytes then go to gdk-pixbuf's file or callback.
//
// Options: "depth" ("1", "4" or "8"; the smallest that holds the colors when absent), "x-dpi"
// and "y-dpi" (whole numbers from 1 to 65535; one given alone sets both; when neither is, the
// pixbuf's own x-dpi and y-dpi options, so a loaded file keeps its resolution, else 0: none).
// An image with more colors than the depth holds fails, naming the count: nothing is
// quantized. Failures are GErrors in GDK_PIXBUF_ERROR whose message names the cause.
#ifndef WPG_HOSTS_GDK_PIXBUF_WPG_PIXBUF_SAVER_H
#define WPG_HOSTS_GDK_PIXBUF_WPG_PIXBUF_SAVER_H

#include <stdio.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

gboolean SaveWpgToFile(FILE* file, GdkPixbuf* pixbuf, gchar** keys, gchar** values, GError** error);
gboolean SaveWpgToCallback(GdkPixbufSaveFunc save_func, gpointer user_data, GdkPixbuf* pixbuf,
                           gchar** keys, gchar** values, GError** error);
gboolean IsWpgSaveOptionSupported(const gchar* key);

#endif
