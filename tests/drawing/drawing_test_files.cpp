#include "tests/drawing/drawing_test_files.h"

#include <dirent.h>
#include <stdio.h>

#include <algorithm>

#include "gtest/gtest.h"

namespace wpgtest {

Bytes Wpg2File(const std::string& records) {
    return Concat({Hex("FF 57 50 43  10 00 00 00  01 16 02 00  00 00 00 00"),
                   // Start: 1200 units an inch both ways, single precision, viewport and extent.
                   Hex("04 01 00 17  B0 04 B0 04 00  00 00 00 00 B0 04 B0 04  00 00 00 00 B0 04 B0 04  00 00"),
                   Hex(records), Hex("04 02 00 00")});
}

Drawing ReadWpg2(const std::string& records, const DrawingLimits& limits) {
    const Bytes file = Wpg2File(records);
    Drawing d;
    std::string error;
    EXPECT_TRUE(ReadDrawing(file.data(), file.size(), limits, &d, &error)) << error;
    return d;
}

std::vector<std::string> SharedWpg2Drawings() {
    std::vector<std::string> paths;
    for (const char* folder : {"/drawings", "/wpg2/real"}) {
        const std::string dir = std::string(WPG_SAMPLES_DIR) + folder;
        DIR* d = opendir(dir.c_str());
        if (!d) continue;
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() < 4 || name.substr(name.size() - 4) != ".WPG") continue;
            const Bytes head = ReadFileBytes(dir + "/" + name);
            if (head.size() > 10 && head[10] == 2) paths.push_back(dir + "/" + name);
        }
        closedir(d);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

Bytes ReadFileBytes(const std::string& path) {
    Bytes bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return bytes;
}

std::vector<DrawPoint> ObjectPoints(const Drawing& d, const DrawObject& o) {
    std::vector<DrawPoint> points;
    switch (o.kind) {
        case OBJECT_PATH:
            points.assign(d.points.begin() + o.first_point, d.points.begin() + o.first_point + o.point_count);
            break;
        case OBJECT_ELLIPSE:
        case OBJECT_ARC:
            points = {{o.center.x - o.radius_x, o.center.y - o.radius_y},
                      {o.center.x + o.radius_x, o.center.y + o.radius_y}};
            break;
        case OBJECT_RECTANGLE:
        case OBJECT_BITMAP:
            points = {o.corner, {o.corner.x + o.width, o.corner.y + o.height}};
            break;
        default:
            break;
    }
    for (DrawPoint& p : points) {
        const DrawTransform& t = o.transform;
        p = {t.a * p.x + t.c * p.y + t.e, t.b * p.x + t.d * p.y + t.f};
    }
    return points;
}

}  // namespace wpgtest
