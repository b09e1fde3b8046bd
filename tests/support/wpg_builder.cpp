#include "tests/support/wpg_builder.h"

#include "modules/wpg1/wpg_layout.h"

namespace wpgtest {

WpgBuilder::WpgBuilder() : bytes(kWpgHeader, kWpgHeader + WPG_HEADER_SIZE) {}

WpgBuilder& WpgBuilder::Raw(const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
}

WpgBuilder& WpgBuilder::Record(uint8_t type, const Bytes& payload, int length_form) {
    const size_t length = payload.size();
    if (length_form == 0) length_form = length <= 0xFE ? 1 : length <= 0x7FFF ? 3 : 5;
    bytes.push_back(type);
    if (length_form == 1) {
        bytes.push_back((uint8_t)length);
    } else if (length_form == 3) {
        bytes.push_back(0xFF);
        bytes.push_back((uint8_t)length);
        bytes.push_back((uint8_t)(length >> 8));
    } else {
        uint8_t field[4];
        WpgPutLongLength(field, (uint32_t)length);
        bytes.push_back(0xFF);
        bytes.insert(bytes.end(), field, field + 4);
    }
    return Raw(payload);
}

WpgBuilder& WpgBuilder::Start(uint16_t width, uint16_t height) {
    Bytes payload = {0x01, 0x00, 0, 0, 0, 0};
    WpgPut16(&payload[2], width);
    WpgPut16(&payload[4], height);
    return Record(WPG_RECORD_START, payload);
}

WpgBuilder& WpgBuilder::ColorMap(uint16_t first, const std::vector<std::array<uint8_t, 3>>& colors) {
    Bytes payload(4);
    WpgPut16(&payload[0], first);
    WpgPut16(&payload[2], (uint32_t)colors.size());
    for (const auto& color : colors) payload.insert(payload.end(), color.begin(), color.end());
    return Record(WPG_RECORD_COLOR_MAP, payload);
}

static Bytes BitmapFields(uint16_t width, uint16_t height, uint16_t depth, uint16_t x_res,
                          uint16_t y_res) {
    Bytes fields(10);
    WpgPut16(&fields[0], width);
    WpgPut16(&fields[2], height);
    WpgPut16(&fields[4], depth);
    WpgPut16(&fields[6], x_res);
    WpgPut16(&fields[8], y_res);
    return fields;
}

WpgBuilder& WpgBuilder::Bitmap(uint16_t width, uint16_t height, uint16_t depth, uint16_t x_res,
                               uint16_t y_res, const Bytes& row_data) {
    return Record(WPG_RECORD_BITMAP,
                  Concat({BitmapFields(width, height, depth, x_res, y_res), row_data}), 5);
}

WpgBuilder& WpgBuilder::PlacedBitmap(uint16_t width, uint16_t height, uint16_t depth,
                                     uint16_t x_res, uint16_t y_res, const Bytes& row_data) {
    return Record(WPG_RECORD_PLACED_BITMAP,
                  Concat({Repeat(0x77, 10), BitmapFields(width, height, depth, x_res, y_res),
                          row_data}));
}

WpgBuilder& WpgBuilder::End() { return Record(WPG_RECORD_END, {}); }

}  // namespace wpgtest
