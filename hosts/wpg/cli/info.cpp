// wpg info: what fltInfo reports for each file, plus the number of colors, which only a load
// tells; the load runs to the last row, so a file cut short or damaged fails here as it would
// in decode. JSON lines carry each file's warnings.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "hosts/wpg/cli/batch.h"
#include "hosts/wpg/cli/commands.h"
#include "hosts/wpg/cli/drawing_file.h"
#include "hosts/wpg/cli/drawing_info.h"
#include "hosts/wpg/cli/file_info.h"
#include "hosts/wpg/cli/file_record.h"
#include "hosts/wpg/cli/json_text.h"
#include "wpgfilter/result_codes.h"
#include "hosts/wpg/cli/module_loader.h"
#include "hosts/wpg/cli/report.h"
#include "platform/drawing/drawing_kind.h"
#include "platform/drawing/rgb_bitmap.h"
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
    std::vector<std::string> warnings;
};

struct InfoBatch {
    const ModuleList* modules;
    const std::vector<std::string>* inputs;
    std::vector<InfoRow> rows;
};

// Counts the rows in order, as decode takes them.
int32_t WPG_CALL CountRow(HostValue context, BitmapDescriptor*, const uint8_t*, int32_t, int32_t row_index,
                          int32_t, HostValue) {
    int32_t* rows = (int32_t*)context;
    if (row_index == *rows) ++*rows;
    return 1;
}

std::string Narrow(const uint16_t* text, size_t units) {
    std::string out;
    for (size_t i = 0; i < units && text[i] != 0; ++i) out += text[i] < 128 ? (char)text[i] : '?';
    return out;
}

// What the host side says of a file before the modules: a first bitmap of 24 bits, which they do
// not read, with its fields as a module's would be (no color map), or a file with nothing
// drawable. False when the modules are to judge; *failed for a refusal (said here).
bool RgbBitmapRow(const std::string& path, InfoRow* row, bool* failed) {
    DrawingFile file;
    file.Open(path);
    if (file.read() && HoldsNothingDrawable(file.drawing())) {
        *failed = true;
        row->failure = NothingDrawable(file.bytes(), file.size());
        ReportFailure(path, row->failure);
        return true;
    }
    if (file.bytes() == nullptr || !HoldsRgbBitmap(file.bytes(), file.size())) return false;
    RgbBitmapSize found;
    *failed = !FindRgbBitmap(file.bytes(), file.size(), &found);
    if (*failed) {
        row->failure = "its bitmap data record is missing or cut short";
        ReportFailure(path, row->failure);
        return true;
    }
    row->version = 2;
    row->info.Width = (int32_t)found.width;
    row->info.Height = (int32_t)found.height;
    row->info.BitsPerPixel = 24;
    const uint64_t bytes = (uint64_t)found.width * found.height * 3;
    row->info.ImageSize = bytes > UINT32_MAX ? UINT32_MAX : (uint32_t)bytes;
    row->info.XResolution = (int32_t)found.x_dpi;
    row->info.YResolution = (int32_t)found.y_dpi;
    row->compression = found.compression == 1 ? "Run Length" : found.compression == 0 ? "None" : "Unknown";
    row->colors = 0;
    row->ok = true;
    return true;
}

bool InfoFile(InfoBatch* batch, size_t index) {
    const std::string& path = (*batch->inputs)[index];
    InfoRow& row = batch->rows[index];
    if (SummarizeDrawing(path, &row.drawing)) {
        RecordFacts(row.drawing.version, "drawing", row.drawing.width_inches, row.drawing.height_inches);
        row.ok = true;
        // Listed for what it holds, and failed: the file is not whole.
        if (row.drawing.cut_short) {
            row.failure = "cut short: the file ends before what its records claim";
            ReportFailure(path, row.failure);
            return false;
        }
        return true;
    }
    bool failed = false;
    if (RgbBitmapRow(path, &row, &failed)) {
        if (!failed) RecordFacts(2, "raster", row.info.Width, row.info.Height);
        return !failed;
    }
    const Module* module = QueryInfo(batch->modules, path, &row.info, &row.failure);
    if (module == nullptr) {
        // A vector drawing the reader refused: its reason says more than the modules', as in decode.
        const std::string refused = RefusedDrawingCause(path, row.drawing.refusal);
        if (!refused.empty()) row.failure = refused;
        ReportFailure(path, row.failure);
        return false;
    }
    row.version = module->version;
    RecordFacts(module->version, "raster", row.info.Width, row.info.Height);
    row.compression = Narrow(row.info.CompressionName, 11);
    HostBitmap target;
    memset(&target, 0, sizeof target);
    target.descriptor.Width = row.info.Width;
    target.descriptor.Height = row.info.Height;
    target.descriptor.BitsPerPixel = row.info.BitsPerPixel;
    int32_t rows = 0;
    LoadRequest request = RowsLoadRequest(path.c_str(), &target.descriptor, CountRow, &rows, 1 << 16);
    int32_t result = module->load(&request);
    if (result != RESULT_SUCCESS) {
        const bool scanned = target.descriptor.RowLayout == ROW_LAYOUT_TOP_FIRST;
        row.failure = FailureCause(DescribeLoadResult(result, scanned, row.info.BitsPerPixel), result);
        ReportFailure(path, row.failure);
        return false;
    }
    if (rows != row.info.Height) {
        row.failure = "the file delivered " + std::to_string(rows) + " of " + std::to_string(row.info.Height) + " rows";
        ReportFailure(path, row.failure);
        return false;
    }
    row.colors = target.descriptor.ColorCount;
    row.ok = true;
    return true;
}

// The file's warnings kept for its JSON line, whatever came of it.
bool InfoOne(size_t index, void* context) {
    InfoBatch* batch = (InfoBatch*)context;
    const bool ok = InfoFile(batch, index);
    if (CurrentRecord() != nullptr) batch->rows[index].warnings = CurrentRecord()->warnings;
    return ok;
}

// , "warnings": [...] when there are any.
std::string WarningsJson(const std::vector<std::string>& warnings) {
    if (warnings.empty()) return "";
    std::string list = ", \"warnings\": [";
    for (size_t i = 0; i < warnings.size(); ++i) list += (i > 0 ? ", " : "") + JsonString(warnings[i]);
    return list + "]";
}

}  // namespace

int RunInfo(const BatchOptions& options, bool json) {
    const std::vector<std::string>& inputs = options.inputs;
    const ModuleList* modules = LoadModulesOrSay();
    if (modules == nullptr) return 1;
    InfoBatch batch;
    batch.modules = modules;
    batch.inputs = &inputs;
    batch.rows.resize(inputs.size());
    const size_t failures = RunBatch(options, nullptr, InfoOne, &batch).failures;

    if (json) {
        for (size_t i = 0; i < inputs.size(); ++i) {
            const InfoRow& row = batch.rows[i];
            const std::string name = options.names.empty() ? inputs[i] : options.names[i];
            const std::string warnings = WarningsJson(row.warnings);
            if (row.ok && row.drawing.is_drawing) {
                std::string line = DrawingJson(JsonNameField("file", name), row.drawing);
                line.insert(line.size() - 1, (row.failure.empty() ? "" : ", \"error\": " + JsonString(row.failure)) + warnings);
                printf("%s\n", line.c_str());
                continue;
            }
            if (!row.ok) {
                printf("{%s, \"error\": %s%s}\n", JsonNameField("file", name).c_str(), JsonString(row.failure).c_str(),
                       warnings.c_str());
                continue;
            }
            const FileInfoRecord& f = row.info;
            printf("{%s, \"version\": %d, \"width\": %d, \"height\": %d, \"depth\": %d, "
                   "\"image_size\": %u, \"compression\": %s, \"x_resolution\": %d, \"y_resolution\": %d, "
                   "\"colors\": %d%s}\n",
                   JsonNameField("file", name).c_str(), row.version, f.Width, f.Height, f.BitsPerPixel, f.ImageSize,
                   JsonString(row.compression).c_str(), f.XResolution, f.YResolution, row.colors, warnings.c_str());
        }
    } else {
        std::vector<std::vector<std::string>> table;
        table.push_back({"FILE", "VERSION", "WIDTH", "HEIGHT", "DEPTH", "IMAGE SIZE", "COMPRESSION", "RESOLUTION", "COLORS"});
        for (size_t i = 0; i < inputs.size(); ++i) {
            const InfoRow& row = batch.rows[i];
            const std::string& name = options.names.empty() ? inputs[i] : options.names[i];
            if (!row.ok) continue;
            if (row.drawing.is_drawing) {
                table.push_back(DrawingTableRow(name, row.drawing));
                continue;
            }
            const FileInfoRecord& f = row.info;
            table.push_back({name, std::to_string(row.version), std::to_string(f.Width), std::to_string(f.Height),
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
