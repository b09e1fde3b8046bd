// Makes the bundled sample files with the module's own saver: a 1-bit line drawing, a 4-bit
// poster in sixteen colors and an 8-bit gradient, all deterministic.
#include <stdio.h>
#include <string.h>

#include <string>

#include "wpgfilter/exports.h"
#include "wpgfilter/result_codes.h"
#include "platform/host/host_bitmap.h"

static int Save(HostBitmap* bitmap, const std::string& path) {
    SaveRequest request;
    memset(&request, 0, sizeof request);
    request.FileName = path.c_str();
    request.Bitmap = &bitmap->descriptor;
    request.FileDepth = bitmap->pixel_depth;
    request.PrepareRows = HostPrepareRows;
    request.FetchRow = HostFetchRow;
    request.ReleaseRows = HostReleaseRows;
    int32_t result = fltSave(&request);
    printf("%s: %d\n", path.c_str(), result);
    return result == RESULT_SUCCESS ? 0 : 1;
}

static void SetColor(HostBitmap* bitmap, int index, int red, int green, int blue) {
    bitmap->palette[index][PALETTE_RED] = (uint8_t)red;
    bitmap->palette[index][PALETTE_GREEN] = (uint8_t)green;
    bitmap->palette[index][PALETTE_BLUE] = (uint8_t)blue;
}

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : ".";
    int failures = 0;

    HostBitmap line_art;  // white page (1), black circle and grid lines (0)
    HostBitmapInit(&line_art, 320, 200, 1);
    line_art.descriptor.ColorCount = 2;
    line_art.descriptor.XResolution = line_art.descriptor.YResolution = 300;
    SetColor(&line_art, 0, 0, 0, 0);
    SetColor(&line_art, 1, 255, 255, 255);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            int dx = x - 160, dy = y - 100, d = dx * dx + dy * dy;
            bool ink = (d > 70 * 70 && d < 74 * 74) || x % 40 == 0 || y % 40 == 0;
            HostSetPixel(HostBitmapRow(&line_art, y), 1, x, ink ? 0 : 1);
        }
    }
    failures += Save(&line_art, folder + "/lineart1.wpg");
    HostBitmapFree(&line_art);

    HostBitmap poster;  // sixteen bands of color with a diagonal stripe
    HostBitmapInit(&poster, 256, 128, 4);
    poster.descriptor.ColorCount = 16;
    poster.descriptor.XResolution = poster.descriptor.YResolution = 96;
    for (int i = 0; i < 16; ++i) SetColor(&poster, i, (i * 37) & 255, (i * 91) & 255, 255 - i * 16);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 256; ++x) {
            int band = x / 16;
            HostSetPixel(HostBitmapRow(&poster, y), 4, x, (x + y) % 64 < 8 ? 15 - band : band);
        }
    }
    failures += Save(&poster, folder + "/poster4.wpg");
    HostBitmapFree(&poster);

    HostBitmap gradient;  // gray ramp with rings, 256 gray levels
    HostBitmapInit(&gradient, 300, 200, 8);
    gradient.descriptor.ColorCount = 256;
    gradient.descriptor.XResolution = gradient.descriptor.YResolution = 150;
    for (int i = 0; i < 256; ++i) SetColor(&gradient, i, i, i, i);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x) {
            int dx = x - 150, dy = y - 100;
            HostBitmapRow(&gradient, y)[x] = (uint8_t)(((dx * dx + dy * dy) / 64 + x / 2) & 255);
        }
    }
    failures += Save(&gradient, folder + "/gradient8.wpg");
    HostBitmapFree(&gradient);
    return failures == 0 ? 0 : 1;
}
