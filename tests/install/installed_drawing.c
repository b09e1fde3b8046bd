/* A program built against an installed copy with nothing but pkg-config wpgdraw: opens a
 * drawing, says its page, and renders it at 32 dpi, counting the pixels it covers.
 *   installed_drawing FILE.wpg */
#include <stdio.h>
#include <stdlib.h>

#include "wpgdraw/wpgdraw.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    FILE* file = fopen(argv[1], "rb");
    if (file == NULL) return 2;
    static unsigned char bytes[1 << 20];
    const size_t size = fread(bytes, 1, sizeof bytes, file);
    fclose(file);
    wpgdraw_drawing* drawing = NULL;
    char error[200];
    if (wpgdraw_open(bytes, size, &drawing, error, sizeof error) != WPGDRAW_OK) {
        fprintf(stderr, "%s: %s\n", argv[1], error);
        return 1;
    }
    double width_inches, height_inches;
    uint32_t width, height;
    wpgdraw_page_inches(drawing, &width_inches, &height_inches);
    if (wpgdraw_size_at_dpi(drawing, 32, &width, &height) != WPGDRAW_OK) return 1;
    uint8_t* rgba = (uint8_t*)malloc((size_t)width * height * 4);
    const wpgdraw_status status = wpgdraw_render_rgba(drawing, width, height, rgba, (size_t)width * 4);
    size_t covered = 0;
    for (size_t i = 0; status == WPGDRAW_OK && i < (size_t)width * height; ++i) covered += rgba[i * 4 + 3] != 0;
    printf("WPG %d, %.2f x %.2f in, %zu objects; %u x %u at 32 dpi, %s\n", wpgdraw_version(drawing), width_inches,
           height_inches, wpgdraw_object_count(drawing), (unsigned)width, (unsigned)height,
           covered > 0 ? "drawn" : "blank");
    free(rgba);
    wpgdraw_free(drawing);
    return status == WPGDRAW_OK ? 0 : 1;
}
