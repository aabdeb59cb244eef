#pragma once

// BMP pictures: 8 bits per pixel, uncompressed, always read as 320 by 200
// rows stored bottom row first, right after the palette. Nothing else in the
// header is read: neither the stored size, nor the bit count, compression,
// palette size or pixel-data offset.
//
// A file starting 42 4D 5A 22 ("BM" and the low half of a file size of
// 0x225A), or whose information header is 12 bytes long, has the 26-byte
// header and a 768-byte palette of blue, green, red; any other, the 54-byte
// header and a 1024-byte palette of blue, green, red, reserved.

#include "formats/picture.h"

#include <cstdint>
#include <optional>
#include <span>

namespace tessery {

// Nullopt when the file ends inside its header. A palette the end of the
// file cuts short is not taken, and nothing is drawn then; rows the end of
// the file cuts off stay colour 0.
std::optional<Picture> decode_bmp(std::span<const uint8_t> bytes);

} // namespace tessery
