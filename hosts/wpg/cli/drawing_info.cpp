#include "hosts/wpg/cli/drawing_info.h"

#include <stdio.h>

#include "hosts/wpg/cli/drawing_file.h"
#include "hosts/wpg/cli/file_kind.h"
#include "hosts/wpg/cli/report.h"
#include "platform/drawing/drawing_kind.h"

namespace {

// Inches to two places, as the table shows them; the same in every locale the tool runs in (C).
std::string Inches(double inches) {
    char text[32];
    snprintf(text, sizeof text, "%.2f", inches);
    return text;
}

}  // namespace

bool SummarizeDrawing(const std::string& path, DrawingSummary* summary) {
    DrawingFile file;
    if (!file.Open(path)) {
        summary->refusal = file.refusal();
        return false;
    }
    const Drawing& drawing = file.drawing();
    for (const std::string& line : drawing.warnings) ReportWarning(path, line);
    summary->is_drawing = true;
    summary->version = drawing.version;
    summary->width_inches = DrawingWidthInches(drawing);
    summary->height_inches = DrawingHeightInches(drawing);
    summary->objects = DrawnObjectCount(drawing);
    summary->unknown_records = drawing.unknown_records;
    summary->cut_short = drawing.cut_short;
    return true;
}

std::string RefusedDrawingCause(const std::string& path, const std::string& refusal) {
    if (refusal.empty() || LookAtFile(path).name != KIND_VECTOR_DRAWING) return "";
    return "a vector drawing wpg cannot read: " + refusal;
}

std::string DrawingJson(const std::string& file, const DrawingSummary& s) {
    char text[256];
    snprintf(text, sizeof text,
             ", \"kind\": \"drawing\", \"version\": %d, \"width_inches\": %.4g, \"height_inches\": %.4g, \"objects\": %zu, "
             "\"unknown_records\": {",
             s.version, s.width_inches, s.height_inches, s.objects);
    std::string line = "{" + file + text;
    for (size_t i = 0; i < s.unknown_records.size(); ++i) {
        snprintf(text, sizeof text, "%s\"0x%02X\": %u", i > 0 ? ", " : "", s.unknown_records[i].first,
                 s.unknown_records[i].second);
        line += text;
    }
    return line + "}}";
}

std::vector<std::string> DrawingTableRow(const std::string& file, const DrawingSummary& s) {
    return {file, std::to_string(s.version), Inches(s.width_inches) + " in", Inches(s.height_inches) + " in",
            "-", "-", "-", "-", "-", "drawing", std::to_string(s.objects)};
}

void AddDrawingColumns(std::vector<std::vector<std::string>>* table) {
    for (size_t i = 0; i < table->size(); ++i) {
        std::vector<std::string>& row = (*table)[i];
        std::string kind = i == 0 ? "KIND" : "raster", objects = i == 0 ? "OBJECTS" : "-";
        if (row.size() == 11) {  // a drawing's row carries its kind and count at the end
            kind = row[9];
            objects = row[10];
            row.resize(9);
        }
        row.insert(row.begin() + 1, kind);
        row.push_back(objects);
    }
}
