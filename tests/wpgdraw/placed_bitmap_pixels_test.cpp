// A placed bitmap as straight RGB pixels, for a renderer that draws pixels: every real page's
// photograph as GraphicsMagick decodes it (NAME.png beside each, through the modules), and the
// 24-bit screenshot as gm gives it (decoded on the host side). Skipped without ../shared.
#include "platform/drawing/placed_bitmap.h"

#include <dirent.h>
#include <png.h>
#include <stdio.h>

#include <gtest/gtest.h>

#include "drawing/read_drawing.h"

namespace {

const std::string kShared = std::string(WPG_SOURCE_DIR) + "/../shared/samples";

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(file);
    return bytes;
}

// width, height and RGB rows of a PNG; empty when it cannot be read.
std::vector<uint8_t> PngRgb(const std::string& path, uint32_t* width, uint32_t* height) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> pixels;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
    image.format = PNG_FORMAT_RGB;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) pixels.clear();
    *width = image.width;
    *height = image.height;
    return pixels;
}

const ModuleList& Modules() {
    static const ModuleList list = LoadModuleList({WPG_MODULE_DIR});
    return list;
}

// The first placed bitmap of the file at path, as pixels.
bool FirstBitmap(const std::string& path, uint64_t max_pixels, RgbBitmap* bitmap, std::string* why) {
    const std::vector<uint8_t> bytes = ReadAll(path);
    Drawing drawing;
    if (!ReadDrawing(bytes.data(), bytes.size(), DrawingLimits(), &drawing, why)) return false;
    if (drawing.bitmaps.empty()) return *why = "no bitmap", false;
    std::vector<uint8_t> file;
    return PlacedBitmapFile(bytes.data(), bytes.size(), drawing.version, drawing.bitmaps[0], &file, why) &&
           PlacedBitmapPixels(&Modules(), file, max_pixels, bitmap, why);
}

TEST(PlacedBitmapPixels, RealPagesPhotographsAreGraphicsMagicksPixels) {
    const std::string folder = kShared + "/wpg2/real";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) GTEST_SKIP() << "no " << folder;
    ASSERT_TRUE(Modules().missing.empty()) << Modules().missing[0];
    int pages = 0;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() < 4 || name.substr(name.size() - 4) != ".WPG") continue;
        uint32_t width = 0, height = 0;
        const std::vector<uint8_t> expected = PngRgb(folder + "/" + name.substr(0, name.size() - 4) + ".png", &width, &height);
        ASSERT_FALSE(expected.empty()) << name;
        RgbBitmap bitmap;
        std::string why;
        ASSERT_TRUE(FirstBitmap(folder + "/" + name, 0, &bitmap, &why)) << name << ": " << why;
        EXPECT_EQ((uint32_t)bitmap.width, width) << name;
        EXPECT_EQ((uint32_t)bitmap.height, height) << name;
        EXPECT_TRUE(bitmap.pixels == expected) << name;
        ++pages;
    }
    closedir(dir);
    EXPECT_GE(pages, 13);
}

TEST(PlacedBitmapPixels, TwentyFourBitScreenshotIsGraphicsMagicksPixels) {
    const std::string path = kShared + "/producers/screenshot_24bit.wpg";
    if (ReadAll(path).empty()) GTEST_SKIP() << "no " << path;
    FILE* gm = popen(("gm convert '" + path + "' ppm:- 2>/dev/null").c_str(), "r");
    std::vector<uint8_t> ppm;
    uint8_t chunk[65536];
    size_t n;
    while (gm != nullptr && (n = fread(chunk, 1, sizeof chunk, gm)) > 0) ppm.insert(ppm.end(), chunk, chunk + n);
    if (gm == nullptr || pclose(gm) != 0 || ppm.empty()) GTEST_SKIP() << "gm is not installed";
    const std::string header = "P6\n762 718\n255\n";
    ASSERT_EQ(std::string(ppm.begin(), ppm.begin() + header.size()), header);
    RgbBitmap bitmap;
    std::string why;
    ASSERT_TRUE(FirstBitmap(path, 0, &bitmap, &why)) << why;
    EXPECT_EQ(bitmap.width, 762);
    EXPECT_EQ(bitmap.x_dpi, 95);
    EXPECT_TRUE(bitmap.pixels == std::vector<uint8_t>(ppm.begin() + header.size(), ppm.end()));
    // Past the pixel limit: refused before anything is decoded, in one line.
    EXPECT_FALSE(FirstBitmap(path, 1000, &bitmap, &why));
    EXPECT_NE(why.find("pixel"), std::string::npos) << why;
}

}  // namespace
