/*
 * Paints palette indices into a canvas and computes the noise and dither values that textures are
 * made of. Text and circles are drawn through fill_rect and set, which clip to the canvas, so
 * shapes may hang over its edges.
 */
#include "demo_canvas.h"

#include "platform/font.h"

#include <algorithm>

namespace tessery::demo {

Canvas::Canvas(int w, int h, uint8_t fill)
    : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}

void Canvas::set(int x, int y, uint8_t colour) {
    if (inside(x, y)) {
        pixels[static_cast<size_t>(y) * width + x] = colour;
    }
}

void Canvas::fill_rect(int x, int y, int w, int h, uint8_t colour) {
    // Clamped loop bounds do the clipping: x = -3 with w = 5 paints columns 0 and 1. A zero or
    // negative size paints nothing.
    for (int row = std::max(y, 0); row < std::min(y + h, height); ++row) {
        for (int column = std::max(x, 0); column < std::min(x + w, width); ++column) {
            pixels[static_cast<size_t>(row) * width + column] = colour;
        }
    }
}

void Canvas::outline(int x, int y, int w, int h, uint8_t colour) {
    fill_rect(x, y, w, 1, colour);
    fill_rect(x, y + h - 1, w, 1, colour);
    fill_rect(x, y, 1, h, colour);
    fill_rect(x + w - 1, y, 1, h, colour);
}

uint32_t noise(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^
                 seed * 0xCB1AB31Fu;
    // A multiplication carries bits only upwards, so the shifts fold the high bits back down;
    // callers take the low bits by mask or remainder.
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

int smooth_noise(int x, int y, int cell, uint32_t seed) {
    const int gx     = x / cell;
    const int gy     = y / cell;
    // The offsets within a cell serve as weights, so x and y must not be negative and cell must be
    // positive.
    const int fx     = x % cell;
    const int fy     = y % cell;
    auto lattice     = [&](int i, int j) { return static_cast<int>(noise(i, j, seed) & 0xFF); };
    const int top    = lattice(gx, gy) * (cell - fx) + lattice(gx + 1, gy) * fx;
    const int bottom = lattice(gx, gy + 1) * (cell - fx) + lattice(gx + 1, gy + 1) * fx;
    // Both blends carry a factor of cell, removed in one division to round only once. With cell 8,
    // fx 2, fy 0 and upper corners 100 and 200, top is 1000 and the result 8000 / 64 = 125.
    return (top * (cell - fy) + bottom * fy) / (cell * cell);
}

int dither(int x, int y) {
    static constexpr int k_bayer[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return k_bayer[y & 3][x & 3];
}

void draw_text(Canvas& canvas, int x, int y, std::string_view text, uint8_t colour, int scale) {
    for (size_t i = 0; i < text.size(); ++i) {
        // The mask folds bytes from 128 up onto the first 128 glyphs, so the font index stays
        // within 0 to 1023.
        const auto code = static_cast<unsigned char>(text[i]) & 0x7F;
        for (int row = 0; row < 8; ++row) {
            const uint8_t bits = k_font8x8[code * 8 + row];
            for (int column = 0; column < 8; ++column) {
                if (bits & (0x80 >> column)) {
                    canvas.fill_rect(x + (static_cast<int>(i) * 8 + column) * scale,
                                     y + row * scale, scale, scale, colour);
                }
            }
        }
    }
}

void draw_shadowed_text(Canvas& canvas, int x, int y, std::string_view text, uint8_t colour,
                        uint8_t shadow, int scale) {
    // The shadow goes first so that the text covers it where they overlap.
    draw_text(canvas, x + scale, y + scale, text, shadow, scale);
    draw_text(canvas, x, y, text, colour, scale);
}

int text_width(std::string_view text, int scale) {
    return static_cast<int>(text.size()) * 8 * scale;
}

bool in_circle(int x, int y, int cx2, int cy2, int radius) {
    const int dx = 2 * x + 1 - cx2;
    const int dy = 2 * y + 1 - cy2;
    // Lengths are doubled here, so the squared radius is taken four times.
    return dx * dx + dy * dy <= 4 * radius * radius;
}

void fill_circle(Canvas& canvas, int cx2, int cy2, int radius, uint8_t colour) {
    for (int y = (cy2 / 2) - radius - 1; y <= (cy2 / 2) + radius + 1; ++y) {
        for (int x = (cx2 / 2) - radius - 1; x <= (cx2 / 2) + radius + 1; ++x) {
            if (in_circle(x, y, cx2, cy2, radius)) {
                canvas.set(x, y, colour);
            }
        }
    }
}

} // namespace tessery::demo
