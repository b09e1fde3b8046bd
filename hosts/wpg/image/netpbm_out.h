// Netpbm output of wpg decode: the header, and the expansion of packed palette rows into
// PPM, PGM or PBM rows.
#ifndef WPG_HOSTS_WPG_NETPBM_OUT_H
#define WPG_HOSTS_WPG_NETPBM_OUT_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// The three netpbm formats PixelExpander writes.
enum NetpbmKind { NETPBM_PPM, NETPBM_PGM, NETPBM_PBM };

// Expands rows of 1, 4 or 8 bits per pixel through a table built once per image: each source
// byte maps to the output bytes of all the pixels it holds, so a row costs one table copy per
// byte.
class PixelExpander {
public:
    // false with *why when the image does not fit the format (PGM needs grays, PBM 1 bit).
    bool Start(NetpbmKind format, int32_t width, int32_t depth, const uint8_t (*colors)[3],
               int32_t color_count, std::string* why);
    std::string Header(int32_t height) const;
    size_t RowBytes() const { return row_bytes_; }
    // Writes RowBytes() bytes, and may store up to kSlack bytes past them (whole-word stores).
    void Expand(const uint8_t* row, uint8_t* out) const;
    static const size_t kSlack = 2;

private:
    NetpbmKind format_ = NETPBM_PPM;
    int32_t width_ = 0;
    int32_t depth_ = 8;
    size_t row_bytes_ = 0;
    size_t channels_ = 3;
    int pixels_per_byte_ = 1;
    size_t bytes_per_source_byte_ = 3;
    bool invert_bits_ = false;  // PBM: 1 is black
    std::vector<uint8_t> table_;
    std::vector<uint32_t> words_;  // 8-bit PPM: each index's red, green, blue and a spare byte
    std::vector<uint64_t> spans_;  // 8-bit PPM: each index's color eight times (24 bytes)
    std::vector<uint64_t> wide_words_;  // 4-bit PPM: a byte's two pixels and two spare bytes
};

#endif
