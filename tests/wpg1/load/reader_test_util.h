// Helpers the reader tests share: small WPG files built from row data, the load's calls as
// one line of text, and the flags and rows the host was handed.
#ifndef WPG_TESTS_READER_UTIL_H
#define WPG_TESTS_READER_UTIL_H

#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/support/fault_sweep.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/load_trail.h"
#include "tests/support/loads_and_saves.h"
#include "tests/support/recording_host.h"
#include "tests/support/wpg_builder.h"
#include "tests/testkernel/test_kernel.h"

namespace readertest {

using wpgtest::Bytes;

// The RowCallback flags of the first, a middle and the last row, and of a row that is both.
enum : int32_t {
    FIRST_ROW = ROW_FLAGS_ALWAYS | ROW_FLAG_FIRST,
    MIDDLE_ROW = ROW_FLAGS_ALWAYS,
    LAST_ROW = ROW_FLAGS_ALWAYS | ROW_FLAG_LAST,
    ONLY_ROW = ROW_FLAGS_ALWAYS | ROW_FLAG_FIRST | ROW_FLAG_LAST
};

// Header, start record, an optional color map, a bitmap record holding row_data, end record.
inline Bytes BitmapFile(uint16_t width, uint16_t height, uint16_t depth, const Bytes& row_data,
                        const std::vector<std::array<uint8_t, 3>>& colors = {},
                        uint16_t x_res = 300, uint16_t y_res = 200) {
    wpgtest::WpgBuilder file;
    file.Start(width, height);
    if (!colors.empty()) file.ColorMap(0, colors);
    return file.Bitmap(width, height, depth, x_res, y_res, row_data).End().bytes;
}

// The calls of a load after the header scan, one word each (see load_trail.h).
using wpgtest::Trail;

inline int CountOps(testkernel::Op op) {
    int count = 0;
    for (const testkernel::Call& call : testkernel::Log()) count += call.op == op ? 1 : 0;
    return count;
}

// The row bytes of every delivery, in order, as hex lines.
inline std::vector<std::string> DeliveredRows(const wpgtest::LoadOutcome& outcome) {
    std::vector<std::string> rows;
    for (const wpgtest::Delivery& delivery : outcome.deliveries) rows.push_back(wpgtest::ToHex(delivery.row));
    return rows;
}

inline std::vector<int32_t> DeliveredFlags(const wpgtest::LoadOutcome& outcome) {
    std::vector<int32_t> flags;
    for (const wpgtest::Delivery& delivery : outcome.deliveries) flags.push_back(delivery.flags);
    return flags;
}

}  // namespace readertest

#endif
