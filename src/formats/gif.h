#pragma once

// GIF pictures: the first image only, drawn at the top-left with its rows in
// stored order (the interlace bit is not looked at); extensions before it are
// skipped; the pixel aspect byte must be 0.

#include "formats/picture.h"

#include <cstdint>
#include <optional>
#include <span>

namespace tessery {

// Nullopt when the file is not "GIF", has a non-zero aspect byte, ends or
// has a byte other than an extension or image introducer before the image
// descriptor, ends inside a colour table or the descriptor, or has an LZW
// minimum code size outside 1 to 8. The palette is the local colour table
// if the image has one, else the global one, else none.
//
// Decoding stops when every pixel of the picture has come (the string that
// brings the last one may spill past the last row), at an end code, at a
// code naming an entry not yet defined, or where the image data or the
// file ends. The picture is complete unless the file ended inside its
// image data.
std::optional<Picture> decode_gif(std::span<const uint8_t> bytes);

} // namespace tessery
