// An interlaced PNG held whole while its passes arrive, since its first row is complete only
// with the last pass: each pixel in 1, 2, 4 or 8 bits, rows packed from the high bits down.
// The storage is had (zeroed) before any row is decoded, so that an image memory cannot hold
// fails at once.
#ifndef WPG_HOSTS_WPG_HELD_IMAGE_H
#define WPG_HOSTS_WPG_HELD_IMAGE_H

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <memory>
#include <string>

struct FreeBytes {
    void operator()(uint8_t* bytes) const { free(bytes); }
};

struct HeldImage {
    std::unique_ptr<uint8_t[], FreeBytes> bits;
    uint32_t width = 0, height = 0;
    int bits_per_pixel = 8;  // 1, 2, 4 or 8
    size_t stride = 0;
};

// Room for width x height pixels of bits_per_pixel each; false with *failure when it cannot
// be had.
bool AllocateHeld(HeldImage* image, uint32_t width, uint32_t height, int bits_per_pixel, std::string* failure);
// Sets pixels (x0 + i dx, y) for i < count, each set once, to values[i] (which fit the bits).
void PutHeldRow(HeldImage* image, uint32_t y, uint32_t x0, uint32_t dx, const uint8_t* values, uint32_t count);
// Row y as it is held: stride bytes.
inline const uint8_t* HeldRow(const HeldImage& image, uint32_t y) { return image.bits.get() + (size_t)y * image.stride; }
// Row y's values, a byte each, into values[0] to values[width - 1].
void GetHeldRow(const HeldImage& image, uint32_t y, uint8_t* values);

#endif
