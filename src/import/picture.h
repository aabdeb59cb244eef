#pragma once

// Loading a BMP, PCX, GIF or PNG picture onto the picture surface, and the
// colour map that turns its colour numbers into indices of the editor's
// palette.
//
// The picture surface is the whole of display memory seen as 1024 columns by
// 256 rows of 8-bit colour numbers: pixel (x, y) is byte (x + 1024 y) / 4 of
// plane x mod 4. The file is decoded into a Picture (formats/picture.h),
// which the editor keeps for the grab, then drawn onto the surface; its
// colours go straight into the hardware palette, and entries the file does
// not define keep what they held.

#include "formats/colour_map.h"
#include "formats/picture.h"
#include "screen/editor.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessery {

// Reads the whole file, decodes it as PNG when it begins with the PNG
// signature, whatever its name, and otherwise with the decoder chosen by the
// letter after the last '.' of the file's own name (B, P or G, in either
// case; any other letter, or none, decodes nothing; a name ending in ".png"
// without the signature decodes nothing either), keeps the picture in the
// import state, clears the surface to colour 0 and draws the picture on it,
// writes its colours into the hardware palette, reads the picture palette
// back from the hardware palette and computes the colour map, which is the
// identity for a truecolour PNG (its pixels are the palette's own indices).
// The name is relative to the current directory; a GIF's name that does not
// hold ".gif" (in any case) and names no PNG gets ".gif" appended. True when the decoder read the
// picture's header (the picture size is then set, even when its data ends early); false when the
// file cannot be read, is not a picture the decoders take, or has no
// decoder; the picture kept then has no pixels and the size of the last one
// decoded.
bool load_picture(Editor& ed, std::string& name);

// The parts of load_picture that do not read the file.
//
// The file's bytes decoded as load_picture decodes them: as PNG when they
// begin with the PNG signature, otherwise by the letter of the name (B, P or
// G), nothing for another letter or a ".png" name without the signature.
// `editor_palette` is the editor's palette, for truecolour PNGs.
std::optional<Picture> decode_picture(std::string_view name, std::span<const uint8_t> bytes,
                                      std::span<const uint8_t, 768> editor_palette);
// Keeps the picture in the import state (nullopt keeps an empty one with the
// size of the last picture), draws it on the cleared surface, writes its
// colours into the hardware palette, reads the picture palette back and
// computes the colour map (the identity for a picture of the palette's own
// indices). True when a picture was given.
bool show_picture(Editor& ed, std::optional<Picture> picture);

// Colour number at (x, y) of the surface as the last load drew it, x below
// 1024 and y below 256.
uint8_t surface_pixel(const Editor& ed, int x, int y);

namespace picture_drawing {

// The picture drawn onto the surface as a processor without AVX2 draws it,
// for the tests to hold the two against each other on one that has it.
void draw_without_avx2(Vga& vga, const Picture& picture);

} // namespace picture_drawing

} // namespace tessery
