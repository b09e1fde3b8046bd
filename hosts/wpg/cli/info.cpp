// wpg info: what fltInfo reports for each file, plus the number of colors, which only a load
// tells; a load that stops at its first row is enough for that.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "hosts/wpg/cli/batch.h"
#include "hosts/wpg/cli/commands.h"
#include "hosts/wpg/cli/drawing_info.h"
#include "hosts/wpg/cli/file_info.h"
#include "hosts/wpg/cli/json_string.h"
#include "hosts/wpg/cli/module_loader.h"
#include "hosts/wpg/cli/report.h"
#include "platform/host/result_words.h"
#include "platform/host/host_bitmap.h"
#include "platform/host/load_request.h"

namespace {

struct InfoRow {
    bool ok = false;
    int version = 0;  // of the module that read the file
    FileInfoRecord info;
    int32_t colors = 0;
    std::string compression;
    std::string failure;
    DrawingSummary drawing;  // kind drawing: the page, not the bitmap
};

struct InfoBatch {
    const ModuleList* modules;
    const std::vector<std::string>* inputs;
    std::vector<InfoRow> rows;
};

int32_t WPG_CALL StopAtFirstRow(HostValue, BitmapDescriptor*, const uint8_t*, int32_t, int32_t,
                                int32_t, HostValue) {
    return STOP_FIRST_ROW;
}

std::string Narrow(const uint16_t* text, size_t units) {
    std::string out;
    for (size_t i = 0; i < units && text[i] != 0; ++i) out += text[i] < 128 ? (char)text[i] : '?';
    return out;
}

bool InfoOne(size_t index, void* context) {
    InfoBatch* batch = (InfoBatch*)context;
    const std::string& path = (*batch->inputs)[index];
    InfoRow& row = batch->rows[index];
    if (SummarizeDrawing(path, &row.drawing)) return row.ok = true;
    const Module* module = QueryInfo(batch->modules, path, &row.info, &row.failure);
    if (module == nullptr) {
        // A vector drawing the reader refused: its reason says more than the modules', as in decode.
        const std::string refused = RefusedDrawingCause(path, row.drawing.refusal);
        if (!refused.empty()) row.failure = refused;
        ReportFailure(path, row.failure);
        return false;
    }
    row.version = module->version;
    row.compression = Narrow(row.info.CompressionName, 11);
    HostBitmap target;
    memset(&target, 0, sizeof target);
    target.descriptor.Width = row.info.Width;
    target.descriptor.Height = row.info.Height;
    target.descriptor.BitsPerPixel = row.info.BitsPerPixel;
    LoadRequest request = RowsLoadRequest(path.c_str(), &target.descriptor, StopAtFirstRow, nullptr, 4096);
    int32_t result = module->load(&request);
    // The colors are installed before any row is decoded, so a damaged first row still tells them.
    if (target.descriptor.RowLayout != ROW_LAYOUT_TOP_FIRST) {
        row.failure = FailureCause(DescribeLoadResult(result, false, row.info.BitsPerPixel), result);
        ReportFailure(path, row.failure);
        return false;
    }
    row.colors = target.descriptor.ColorCount;
    row.ok = true;
    return true;
}

}  // namespace

int RunInfo(const std::vector<std::string>& inputs, bool json, int jobs) {
    const ModuleList* modules = LoadModulesOrSay();
    if (modules == nullptr) return 1;
    InfoBatch batch;
    batch.modules = modules;
    batch.inputs = &inputs;
    batch.rows.resize(inputs.size());
    size_t failures = RunBatch(inputs, jobs, InfoOne, &batch);

    if (json) {
        for (size_t i = 0; i < inputs.size(); ++i) {
            const InfoRow& row = batch.rows[i];
            if (row.ok && row.drawing.is_drawing) {
                printf("%s\n", DrawingJson(JsonString(inputs[i]), row.drawing).c_str());
                continue;
            }
            if (!row.ok) {
                printf("{\"file\": %s, \"error\": %s}\n", JsonString(inputs[i]).c_str(),
                       JsonString(row.failure).c_str());
                continue;
            }
            const FileInfoRecord& f = row.info;
            printf("{\"file\": %s, \"version\": %d, \"width\": %d, \"height\": %d, \"depth\": %d, "
                   "\"image_size\": %u, \"compression\": %s, \"x_resolution\": %d, \"y_resolution\": %d, "
                   "\"colors\": %d}\n",
                   JsonString(inputs[i]).c_str(), row.version, f.Width, f.Height, f.BitsPerPixel, f.ImageSize,
                   JsonString(row.compression).c_str(), f.XResolution, f.YResolution, row.colors);
        }
    } else {
        std::vector<std::vector<std::string>> table;
        table.push_back({"FILE", "VERSION", "WIDTH", "HEIGHT", "DEPTH", "IMAGE SIZE", "COMPRESSION", "RESOLUTION", "COLORS"});
        for (size_t i = 0; i < inputs.size(); ++i) {
            const InfoRow& row = batch.rows[i];
            if (!row.ok) continue;
            if (row.drawing.is_drawing) {
                table.push_back(DrawingTableRow(inputs[i], row.drawing));
                continue;
            }
            const FileInfoRecord& f = row.info;
            table.push_back({inputs[i], std::to_string(row.version), std::to_string(f.Width), std::to_string(f.Height),
                             std::to_string(f.BitsPerPixel), std::to_string(f.ImageSize), row.compression,
                             std::to_string(f.XResolution) + " x " + std::to_string(f.YResolution) + " dpi",
                             std::to_string(row.colors)});
        }
        // KIND and OBJECTS only when a drawing is listed: a table of rasters stays as it was.
        bool drawings = false;
        for (const InfoRow& row : batch.rows) drawings = drawings || (row.ok && row.drawing.is_drawing);
        if (drawings) AddDrawingColumns(&table);
        if (table.size() > 1) {
            std::vector<size_t> widths(table[0].size(), 0);
            for (const auto& line : table) {
                for (size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], line[c].size());
            }
            // Names and words to the left, numbers to the right.
            const bool left[] = {true, false, false, false, false, false, true, false, false, true, false};
            for (const auto& line : table) {
                std::string text;
                for (size_t c = 0; c < line.size(); ++c) {
                    std::string pad(widths[c] - line[c].size(), ' ');
                    if (c > 0) text += "  ";
                    const bool left_aligned = drawings ? c == 0 || c == 1 || c == 7 : left[c];
                    text += left_aligned ? line[c] + (c + 1 < line.size() ? pad : "") : pad + line[c];
                }
                printf("%s\n", text.c_str());
            }
        }
    }
    fflush(stdout);
    if (failures > 0) PrintSummary("read", inputs.size(), failures);
    return failures == 0 ? 0 : 1;
}
