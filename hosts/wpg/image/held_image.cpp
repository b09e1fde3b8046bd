/*
 * Stores the scattered pixels of interlace passes in one zeroed, bit-packed buffer and reads whole
 * rows back a byte per pixel. AllocateHeld must succeed first, since it sets the stride and depth
 * by which PutHeldRow and GetHeldRow find a row and choose the PutValues or GetValues for its bit
 * width. The row calls check neither y nor the x positions, so the caller must keep them inside
 * the image.
 */
#include "hosts/wpg/image/held_image.h"

namespace {

// Below 8 bits a value is ORed into its byte, which works only because the buffer starts zeroed
// and each pixel is set once. With BITS 2, pixel 5 starts at bit 10: byte 1, shifted left by 8 - 2
// - 2 = 4.
template <int BITS>
void PutValues(uint8_t* row, uint32_t x0, uint32_t dx, const uint8_t* values, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const size_t bit = (size_t)(x0 + i * dx) * BITS;
        if (BITS == 8) {
            row[bit >> 3] = values[i];
        } else {
            row[bit >> 3] |= (uint8_t)(values[i] << (8 - BITS - (bit & 7)));
        }
    }
}

template <int BITS>
void GetValues(const uint8_t* row, uint32_t width, uint8_t* values) {
    for (uint32_t x = 0; x < width; ++x) {
        const size_t bit = (size_t)x * BITS;
        // The shift binds tighter than the mask; at 8 bits it is 0 and the mask 255.
        values[x] = (uint8_t)(row[bit >> 3] >> (8 - BITS - (bit & 7)) & ((1u << BITS) - 1));
    }
}

}  // namespace

bool AllocateHeld(HeldImage* image, uint32_t width, uint32_t height, int bits_per_pixel, std::string* failure) {
    // Both sides are at most 65535, so the size fits 64 bits.
    const uint64_t stride = ((uint64_t)width * (uint64_t)bits_per_pixel + 7) / 8;
    const uint64_t size = stride * height;
    // calloc: the zeroed pages cost nothing until the passes reach them.
    if (size <= (uint64_t)SIZE_MAX) image->bits.reset((uint8_t*)calloc(size != 0 ? (size_t)size : 1, 1));
    if (image->bits == nullptr) {
        *failure = "out of memory for the interlaced image's " + std::to_string((size + (1 << 20) - 1) >> 20) + " MiB";
        return false;
    }
    image->width = width;
    image->height = height;
    image->bits_per_pixel = bits_per_pixel;
    image->stride = (size_t)stride;
    return true;
}

void PutHeldRow(HeldImage* image, uint32_t y, uint32_t x0, uint32_t dx, const uint8_t* values, uint32_t count) {
    uint8_t* row = image->bits.get() + (size_t)y * image->stride;
    switch (image->bits_per_pixel) {
        case 1: PutValues<1>(row, x0, dx, values, count); break;
        case 2: PutValues<2>(row, x0, dx, values, count); break;
        case 4: PutValues<4>(row, x0, dx, values, count); break;
        default: PutValues<8>(row, x0, dx, values, count);
    }
}

void GetHeldRow(const HeldImage& image, uint32_t y, uint8_t* values) {
    const uint8_t* row = image.bits.get() + (size_t)y * image.stride;
    switch (image.bits_per_pixel) {
        case 1: GetValues<1>(row, image.width, values); break;
        case 2: GetValues<2>(row, image.width, values); break;
        case 4: GetValues<4>(row, image.width, values); break;
        default: GetValues<8>(row, image.width, values);
    }
}
