#pragma once

// Loading a BMP, PCX or GIF picture onto the picture surface, and the colour
// map that turns its colour numbers into indices of the editor's palette.
//
// The picture surface is the whole of display memory seen as 1024 columns by
// 256 rows of 8-bit colour numbers: pixel (x, y) is byte (x + 1024 y) / 4 of
// plane x mod 4. A picture is drawn with its top-left corner at (0, 0);
// columns from 1024 on and rows from 256 on are decoded but not drawn. The
// readers write the picture's colours straight into the hardware palette
// (each 8-bit component shifted right by 2); entries the file does not define
// keep what they held.
//
// Every reader treats its file as hostile: it reads the file in 4096-byte
// blocks, stops where the file ends keeping what it has drawn, and never
// writes outside the surface. A palette that the end of the file cuts short
// is not taken.

#include "platform/dosfs.h"
#include "screen/editor.h"

#include <cstdint>
#include <string>

namespace tessery {

constexpr int k_surface_columns = 1024;
constexpr int k_surface_rows    = 256;

// Clears the surface to colour 0, runs the reader chosen by the letter after
// the last '.' of the file name (B, P or G, in either case; any other letter,
// or none, runs no reader), reads the picture palette back from the hardware
// palette and computes the colour map. The name is relative to the current
// directory; the GIF reader may append ".gif" to it. True when a reader read
// the picture's header (the picture size is then set, even when its data
// ends early); false when the file cannot be opened, is not a picture the
// readers take, or has no reader.
bool load_picture(Editor& ed, std::string& name);

// The three readers, on an open file. Each returns true when it read the
// picture's header and set picture width and height; false (and the size
// left as it was) when the file is rejected.
//
// BMP: 8 bits per pixel, uncompressed, always read as 320 by 200 rows stored
// bottom row first, right after the palette. A file starting 42 4D 5A 22, or
// whose information header is 12 bytes long, has the 26-byte header and a
// 768-byte palette of blue, green, red; any other, the 54-byte header and a
// 1024-byte palette of blue, green, red, reserved.
bool read_bmp(Editor& ed, DosFile& file);
// PCX: one 8-bit plane, run-length encoded, the size taken from the 16-bit
// fields at offsets 12 and 14 (where the tile capture stores it), rows of
// exactly that width; the 256-colour palette after the byte 0x0C that
// follows the image data.
bool read_pcx(Editor& ed, DosFile& file);
// GIF: the first image only, drawn at the top-left with its rows in stored
// order; extensions skipped; the pixel aspect byte must be 0.
bool read_gif(Editor& ed, DosFile& file);

// Fills map256: entry c is the index of the palette entry nearest to picture
// colour c (weighted 30, 59, 11 for red, green and blue) after the picture's
// colours are moved by the difference in mean brightness of the two
// palettes; entry 255 is always 255. Both palettes are 768 bytes of 6-bit
// red, green, blue.
void compute_colour_map(const uint8_t* palette768, const uint8_t* picture_palette768,
                        uint8_t* map256);

// Colour number at (x, y) of the surface, x below 1024 and y below 256.
uint8_t surface_pixel(const Editor& ed, int x, int y);

} // namespace tessery
