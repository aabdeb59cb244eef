#pragma once

// The demo palette, its shade table, and palette.dm1 that holds both.
//
// The palette is eight ramps of 32 shades: colour index = 32 * ramp + shade,
// the ramp in bits 5 to 7 and the shade in bits 0 to 4, which is how the
// editor's shade commands read an index. Shade 0 is the brightest colour of
// its ramp and shade 31 the darkest, the same way round as the shade table
// (row 0 brightest, row 31 darkest): "," (one index lower) lightens a pixel
// and "." (one higher) darkens it, and darkening a colour through the shade
// table lands further down its own ramp. Every entry is a distinct colour,
// entry 255 included (the darkest purple), so that nearest-colour matching
// never has to choose between equal entries.

#include <array>
#include <cstdint>
#include <vector>

namespace tessery::demo {

// One entry as the adapter's colour table holds it: components 0 to 63.
struct Rgb666 {
    uint8_t red                                          = 0;
    uint8_t green                                        = 0;
    uint8_t blue                                         = 0;
    friend bool operator==(const Rgb666&, const Rgb666&) = default;
};
using Palette = std::array<Rgb666, 256>;

// 32 rows of 256 palette indices: byte c of row s is the entry nearest to
// colour c scaled by (31 - s) / 32.
using ShadeTable = std::array<uint8_t, 32 * 256>;

enum Ramp : int {
    k_grey   = 0, // white to black
    k_red    = 1, // pink highlights to deep red
    k_brown  = 2, // sand to dark earth: bricks and wood
    k_yellow = 3, // pale gold to olive
    k_green  = 4, // mint to forest
    k_cyan   = 5, // ice to deep teal
    k_blue   = 6, // lavender to navy
    k_purple = 7, // lilac to aubergine
};

constexpr int k_shades = 32;

// The index of a shade of a ramp; shades beyond the ramp's ends stop there.
// Here shade 0 is a ramp's brightest, but the palette stores each ramp
// darkest first, so that index 0 is black as game palettes have it: what
// display memory holds before anything is drawn shows dark.
constexpr uint8_t ramp_colour(int ramp, int shade) {
    const int clamped = shade < 0 ? 0 : (shade > k_shades - 1 ? k_shades - 1 : shade);
    return static_cast<uint8_t>(ramp * k_shades + (k_shades - 1 - clamped));
}

Palette make_demo_palette();

// For each row s and colour c: the target is each component of c times
// (31 - s) / 32, rounded down; the entry is the palette index of least
// squared distance to it, the lowest such index on ties.
ShadeTable compute_shade_table(const Palette& palette);

// palette.dm1: the 768 palette bytes (red, green, blue per entry), then the
// 8192 shade table bytes.
std::vector<uint8_t> palette_file(const Palette& palette, const ShadeTable& shades);

// An 8-bit component for picture files, whose readers keep its top six bits.
constexpr uint8_t to_8bit(uint8_t component666) {
    return static_cast<uint8_t>((component666 << 2) | (component666 >> 4));
}

} // namespace tessery::demo
