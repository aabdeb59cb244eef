#pragma once

// PNG pictures, decoded through libpng: every colour type and bit depth,
// interlaced or not.
//
// Indexed pictures (1, 2, 4 or 8 bits) give their palette indices, with the
// PLTE chunk as the picture's palette; greyscale pictures give their grey
// levels widened or narrowed to 8 bits, with a grey ramp as the palette; both
// then go through the colour map like any picture. Truecolour pictures have
// no palette to map: each pixel becomes the index of the editor's palette
// entry nearest to it, by the distance the colour map uses, and the picture's
// palette is the editor's own. A pixel whose alpha is below 128 (from an
// alpha channel or a tRNS chunk) becomes 255, the transparent colour.
//
// Gamma, colour-space and significant-bit chunks are not applied: pixels
// are taken as stored, as the other readers take them.

#include "formats/picture.h"

#include <cstdint>
#include <optional>
#include <span>

namespace tessery {

// Whether the bytes begin with the eight bytes every PNG file begins with.
bool is_png(std::span<const uint8_t> bytes);

// The picture a PNG file holds. `editor_palette` is the editor's palette,
// 256 entries of 6-bit red, green and blue; only truecolour pictures use it.
//
// Nullopt when the file is not a PNG or its header chunk cannot be read or
// is not valid. Otherwise the picture has the header's size, at most
// 1,000,000 by 1,000,000; only the part the surface shows is kept. It is
// complete when every pixel of that part was decoded; a file that is cut
// short or damaged keeps the pixels decoded before the damage, the others
// stay colour 0.
std::optional<Picture> decode_png(std::span<const uint8_t> bytes,
                                  std::span<const uint8_t, 768> editor_palette);

} // namespace tessery
