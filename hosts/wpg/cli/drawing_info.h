// wpg info of drawings: the page in inches and the object count, in the table (with KIND and
// OBJECTS columns, shown only when a drawing is listed) and in JSON ("kind": "drawing"; raster
// lines stay as they were, so "kind" absent means raster), with the record types the reader
// passed over and how often ("unknown_records": {"0x1C": 2}).
#ifndef WPG_HOSTS_WPG_CLI_DRAWING_INFO_H
#define WPG_HOSTS_WPG_CLI_DRAWING_INFO_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

struct DrawingSummary {
    bool is_drawing = false;
    int version = 0;
    double width_inches = 0, height_inches = 0;
    size_t objects = 0;  // objects that draw, group markers left out
    std::vector<std::pair<uint32_t, uint32_t>> unknown_records;  // (type, count) the reader passed over
    bool cut_short = false;  // the file ends before what its records claim
    std::string refusal;  // not a drawing: why the reader refused the file, empty when it did not
};

// true when path is a drawing (drawing_file.h), with its summary; its reader's warnings are
// said on stderr, one line each.
bool SummarizeDrawing(const std::string& path, DrawingSummary* summary);

// The failure line's cause for a vector drawing the reader refused (refusal, its reason), which
// says more than the modules' words; empty when path is no vector drawing or nothing was refused.
std::string RefusedDrawingCause(const std::string& path, const std::string& refusal);

// One JSON object (no newline); file is its JSON field ("file": "...").
std::string DrawingJson(const std::string& file, const DrawingSummary& summary);
// A row of the raster table's nine columns: the page in inches as width and height, "-" for
// what a drawing has not.
std::vector<std::string> DrawingTableRow(const std::string& file, const DrawingSummary& summary);
// Inserts KIND after FILE and appends OBJECTS to every row (raster rows: "raster", "-").
void AddDrawingColumns(std::vector<std::vector<std::string>>* table);

#endif
