#pragma once

// A plain picture of palette indices, row by row, and the few drawing
// operations the demo art is made with. Everything is integer arithmetic (or
// double arithmetic with only exactly rounded operations), so the art comes
// out the same on every machine.

#include <cstdint>
#include <string_view>
#include <vector>

namespace tessery::demo {

// 255 is the editor's transparent colour.
constexpr uint8_t k_transparent = 255;

struct Canvas {
    int width  = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // pixel (x, y) at x + width * y

    Canvas() = default;
    Canvas(int w, int h, uint8_t fill = k_transparent);

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Pixels outside the canvas are ignored.
    void set(int x, int y, uint8_t colour);
    void fill_rect(int x, int y, int w, int h, uint8_t colour);
    // One-pixel outline of the rectangle.
    void outline(int x, int y, int w, int h, uint8_t colour);
};

// A well-mixed 32-bit hash of a position and a seed: the demo's only source
// of noise, so that every texture is repeatable.
uint32_t noise(int x, int y, uint32_t seed);

// 0 to 255, smoothly varying over cells of `cell` pixels (bilinear between
// hashed lattice values).
int smooth_noise(int x, int y, int cell, uint32_t seed);

// 4 by 4 ordered dither threshold, 0 to 15.
int dither(int x, int y);

// Text in the project's font, each glyph pixel drawn as a scale by scale
// block; only foreground pixels are written.
void draw_text(Canvas& canvas, int x, int y, std::string_view text, uint8_t colour, int scale = 1);
// The same text with a shadow one block down and to the right.
void draw_shadowed_text(Canvas& canvas, int x, int y, std::string_view text, uint8_t colour,
                        uint8_t shadow, int scale = 1);
int text_width(std::string_view text, int scale = 1);

// Whether the centre of pixel (x, y) lies within the circle of the given
// radius around (cx2 / 2, cy2 / 2): centres are in half pixels so that a
// circle can sit between pixels.
bool in_circle(int x, int y, int cx2, int cy2, int radius);
void fill_circle(Canvas& canvas, int cx2, int cy2, int radius, uint8_t colour);

} // namespace tessery::demo
