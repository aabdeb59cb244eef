#include "demo_pictures.h"

#include "byte_writer.h"
#include "demo_tiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace tessery::demo {

namespace {

// A fully saturated colour of the hue wheel, 0 to 1535 (six sectors of
// 256), components 0 to 255.
std::array<int, 3> hue_rgb(int hue) {
    const int sector  = (hue / 256) % 6;
    const int rising  = hue % 256;
    const int falling = 255 - rising;
    switch (sector) {
        case 0:
            return {255, rising, 0};
        case 1:
            return {falling, 255, 0};
        case 2:
            return {0, 255, rising};
        case 3:
            return {0, falling, 255};
        case 4:
            return {rising, 0, 255};
        default:
            return {255, 0, falling};
    }
}

Rgb666 rgb(int red, int green, int blue) {
    return {static_cast<uint8_t>(std::clamp(red, 0, 63)),
            static_cast<uint8_t>(std::clamp(green, 0, 63)),
            static_cast<uint8_t>(std::clamp(blue, 0, 63))};
}

// Linear blend from a to b, step of steps.
Rgb666 blend(Rgb666 a, Rgb666 b, int step, int steps) {
    auto mix = [&](int from, int to) { return from + (to - from) * step / steps; };
    return rgb(mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue));
}

// The castle's palette: a night sky, stone, grass, lamplight, moonlight,
// flag red; 255 the conventional magenta of see-through pixels.
namespace castle {
constexpr int k_sky   = 0;   // 64 entries, top of the sky to the horizon
constexpr int k_stone = 64;  // 64 entries, dark to light
constexpr int k_grass = 128; // 64 entries, dark to light
constexpr int k_lamp  = 192; // 32 entries, deep orange to pale yellow
constexpr int k_moon  = 224; // 16 entries, grey to white
constexpr int k_flag  = 240; // 15 entries, dark to bright red
} // namespace castle

Palette castle_palette() {
    Palette p{};
    for (int i = 0; i < 64; ++i) {
        p[castle::k_sky + i]   = blend({1, 2, 10}, {26, 14, 34}, i, 63);
        p[castle::k_stone + i] = blend({5, 5, 7}, {46, 43, 40}, i, 63);
        p[castle::k_grass + i] = blend({1, 6, 2}, {20, 42, 14}, i, 63);
    }
    for (int i = 0; i < 32; ++i) {
        p[castle::k_lamp + i] = blend({40, 18, 2}, {63, 61, 40}, i, 31);
    }
    for (int i = 0; i < 16; ++i) {
        p[castle::k_moon + i] = blend({36, 36, 40}, {63, 63, 58}, i, 15);
    }
    for (int i = 0; i < 15; ++i) {
        p[castle::k_flag + i] = blend({20, 2, 2}, {63, 12, 10}, i, 14);
    }
    p[255] = {63, 0, 63};
    return p;
}

// The sprite sheet's palette: sixteen hues of fifteen shades each (shade 0
// palest, 14 darkest), then fifteen greys, and magenta at 255.
constexpr int k_sprite_hues   = 16;
constexpr int k_sprite_shades = 15;

uint8_t sprite_colour(int hue, int shade) {
    return static_cast<uint8_t>(hue * k_sprite_shades + std::clamp(shade, 0, k_sprite_shades - 1));
}
uint8_t sprite_grey(int level) {
    return static_cast<uint8_t>(240 + std::clamp(level, 0, 14));
}

Palette sprite_palette() {
    Palette p{};
    for (int hue = 0; hue < k_sprite_hues; ++hue) {
        const auto full = hue_rgb(hue * 96);
        for (int shade = 0; shade < k_sprite_shades; ++shade) {
            // Shades 0 to 3 mix in white; 4 is the full colour; 5 to 14 darken it.
            std::array<int, 3> c{};
            for (int i = 0; i < 3; ++i) {
                c[i] = shade < 4 ? full[i] + (255 - full[i]) * (4 - shade) / 6
                                 : full[i] * (24 - shade) / 20;
            }
            p[sprite_colour(hue, shade)] = rgb(c[0] >> 2, c[1] >> 2, c[2] >> 2);
        }
    }
    for (int level = 0; level < 15; ++level) {
        const int v           = 63 - level * 63 / 14;
        p[sprite_grey(level)] = rgb(v, v, v);
    }
    p[255] = {63, 0, 63};
    return p;
}

// Hue numbers of the sprite palette.
constexpr int k_red_hue    = 0;
constexpr int k_orange_hue = 1;
constexpr int k_yellow_hue = 2;
constexpr int k_green_hue  = 5;
constexpr int k_cyan_hue   = 8;
constexpr int k_blue_hue   = 10;
constexpr int k_pink_hue   = 15;

void lit_ball(Canvas& c, int cx2, int cy2, int radius, int hue) {
    for (int y = cy2 / 2 - radius - 1; y <= cy2 / 2 + radius + 1; ++y) {
        for (int x = cx2 / 2 - radius - 1; x <= cx2 / 2 + radius + 1; ++x) {
            if (!in_circle(x, y, cx2, cy2, radius)) {
                continue;
            }
            // Distance from a highlight up and to the left of the centre.
            const int hx = 2 * x + 1 - (cx2 - radius);
            const int hy = 2 * y + 1 - (cy2 - radius);
            const int d  = static_cast<int>(std::sqrt(static_cast<double>(hx * hx + hy * hy)));
            c.set(x, y, sprite_colour(hue, 1 + d * 12 / (3 * radius)));
        }
    }
}

// Whether (x, y) lies inside the polygon (even-odd rule, pixel centres).
bool in_polygon(int x, int y, const std::vector<std::pair<int, int>>& corners) {
    bool inside  = false;
    const int px = 2 * x + 1;
    const int py = 2 * y + 1;
    for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
        const int xi = 2 * corners[i].first;
        const int yi = 2 * corners[i].second;
        const int xj = 2 * corners[j].first;
        const int yj = 2 * corners[j].second;
        if ((yi > py) != (yj > py)) {
            // The edge crosses the pixel's row: is the crossing to the right?
            const long long lhs = static_cast<long long>(px - xi) * (yj - yi);
            const long long rhs = static_cast<long long>(xj - xi) * (py - yi);
            if ((yj > yi) ? lhs < rhs : lhs > rhs) {
                inside = !inside;
            }
        }
    }
    return inside;
}

void fill_polygon(Canvas& c, const std::vector<std::pair<int, int>>& corners, int hue,
                  int shade_top, int shade_bottom, int top, int bottom) {
    for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x < c.width; ++x) {
            if (in_polygon(x, y, corners)) {
                c.set(x, y,
                      sprite_colour(hue, shade_top + (shade_bottom - shade_top) * (y - top) /
                                                         std::max(1, bottom - top)));
            }
        }
    }
}

} // namespace

Picture valley_picture() {
    return {valley_scene(), make_demo_palette()};
}

Picture castle_picture() {
    using namespace castle;
    Canvas c(400, 300, 0);
    // Sky, with stars.
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 400; ++x) {
            const int sixteenths = y * 63 * 16 / 299;
            const int step =
                std::min(63, sixteenths / 16 + ((sixteenths % 16) > dither(x, y) ? 1 : 0));
            c.set(x, y, static_cast<uint8_t>(k_sky + step));
            if (y < 200 && noise(x, y, 101) % 311 == 0) {
                c.set(x, y, static_cast<uint8_t>(k_moon + 8 + noise(x, y, 102) % 8));
            }
        }
    }
    // The moon, with darker seas.
    fill_circle(c, 660, 120, 28, static_cast<uint8_t>(k_moon + 13));
    for (const auto& [mx, my, r] :
         {std::tuple{322, 52, 7}, std::tuple{340, 68, 5}, std::tuple{318, 72, 4}}) {
        fill_circle(c, 2 * mx, 2 * my, r, static_cast<uint8_t>(k_moon + 6));
    }
    // Rolling ground.
    for (int x = 0; x < 400; ++x) {
        const int top = 232 + std::abs((x * 3) % 160 - 80) / 8;
        for (int y = top; y < 300; ++y) {
            const int light = 40 - (y - top) / 2 + static_cast<int>(noise(x, y, 103) % 5);
            c.set(x, y, static_cast<uint8_t>(k_grass + std::clamp(light, 0, 63)));
        }
    }
    // Walls and towers of stone blocks, crenellated on top.
    auto stone_block = [&](int x, int y) {
        const int course  = y / 10;
        const int shifted = x + (course % 2) * 8;
        if (shifted % 16 == 15 || y % 10 == 9) {
            return static_cast<uint8_t>(k_stone + 10);
        }
        const int shade = 30 + static_cast<int>(noise(shifted / 16, course, 104) % 12) +
                          static_cast<int>(noise(x, y, 105) % 4);
        return static_cast<uint8_t>(k_stone + shade);
    };
    struct Block {
        int left, top, right, bottom;
    };
    static constexpr Block k_parts[] = {
        {130, 150, 290, 250}, {100, 100, 150, 250}, {270, 100, 320, 250}, {180, 120, 240, 150}};
    for (const Block& part : k_parts) {
        for (int y = part.top - 8; y < part.bottom; ++y) {
            for (int x = part.left; x < part.right; ++x) {
                const bool merlon = y >= part.top || ((x - part.left) / 8) % 2 == 0;
                if (merlon) {
                    c.set(x, y, stone_block(x, y));
                }
            }
        }
    }
    // Lit windows and a dark arched gate.
    for (const auto& [wx, wy] :
         {std::pair{117, 130}, std::pair{287, 130}, std::pair{117, 180}, std::pair{287, 180},
          std::pair{200, 130}, std::pair{160, 180}, std::pair{250, 180}}) {
        for (int y = wy; y < wy + 16; ++y) {
            for (int x = wx; x < wx + 8; ++x) {
                const bool arch = y > wy + 3 || in_circle(x, y, 2 * wx + 8, 2 * (wy + 4), 4);
                if (arch) {
                    c.set(x, y, static_cast<uint8_t>(k_lamp + 30 - (y - wy)));
                }
            }
        }
    }
    for (int y = 205; y < 250; ++y) {
        for (int x = 195; x < 225; ++x) {
            if (y > 220 || in_circle(x, y, 420, 440, 15)) {
                c.set(x, y, static_cast<uint8_t>(k_stone + 1));
            }
        }
    }
    // Flags on both towers.
    for (const int pole : {124, 294}) {
        c.fill_rect(pole, 62, 2, 30, static_cast<uint8_t>(k_stone + 50));
        for (int y = 62; y < 76; ++y) {
            for (int x = pole + 2; x < pole + 2 + (76 - y) * 18 / 14; ++x) {
                c.set(x, y, static_cast<uint8_t>(k_flag + 6 + (x + y) % 3 * 4));
            }
        }
    }
    draw_text(c, 8, 8, "CASTLE, 400x300", static_cast<uint8_t>(k_moon + 15), 1);
    draw_text(c, 8, 284, "rows 256 to 299 lie below the grab view",
              static_cast<uint8_t>(k_lamp + 31), 1);
    return {c, castle_palette()};
}

Picture sprite_sheet_picture() {
    Canvas c(320, 200, 255);
    // Eight cells of 80 by 90 below a title; every object keeps clear of
    // its cell's edges so that a point grab finds exactly one.
    auto cell_origin = [](int i) { return std::pair<int, int>{(i % 4) * 80, 20 + (i / 4) * 90}; };

    // 0: a blue ball.
    {
        const auto [ox, oy] = cell_origin(0);
        lit_ball(c, 2 * (ox + 40), 2 * (oy + 45), 22, k_blue_hue);
    }
    // 1: a cut gem: a kite of facets in two shades either side of its middle.
    {
        const auto [ox, oy]                          = cell_origin(1);
        const int cx                                 = ox + 40;
        const int cy                                 = oy + 45;
        const std::vector<std::pair<int, int>> crown = {
            {cx - 26, cy - 8}, {cx - 14, cy - 22}, {cx + 14, cy - 22}, {cx + 26, cy - 8}};
        const std::vector<std::pair<int, int>> pavilion = {
            {cx - 26, cy - 8}, {cx + 26, cy - 8}, {cx, cy + 26}};
        fill_polygon(c, crown, k_cyan_hue, 1, 4, cy - 22, cy - 8);
        fill_polygon(c, pavilion, k_cyan_hue, 5, 11, cy - 8, cy + 26);
        for (int y = cy - 8; y <= cy + 26; ++y) {
            for (int x = cx; x < cx + 27; ++x) {
                if (in_polygon(x, y, pavilion)) {
                    c.set(x, y, sprite_colour(k_cyan_hue, 8 + (y - cy + 8) / 6));
                }
            }
        }
    }
    // 2: a gold coin with a rim and a number.
    {
        const auto [ox, oy] = cell_origin(2);
        fill_circle(c, 2 * (ox + 40), 2 * (oy + 45), 22, sprite_colour(k_orange_hue, 7));
        lit_ball(c, 2 * (ox + 40), 2 * (oy + 45), 18, k_yellow_hue);
        draw_text(c, ox + 40 - 8, oy + 45 - 8, "5", sprite_colour(k_orange_hue, 9), 2);
    }
    // 3: a heart.
    {
        const auto [ox, oy] = cell_origin(3);
        for (int y = oy + 12; y < oy + 70; ++y) {
            for (int x = ox + 14; x < ox + 66; ++x) {
                const double hx = (x + 0.5 - (ox + 40)) / 22.0;
                const double hy = ((oy + 41) - (y + 0.5)) / 22.0;
                const double a  = hx * hx + hy * hy - 1;
                if (a * a * a - hx * hx * hy * hy * hy <= 0) {
                    c.set(x, y, sprite_colour(k_pink_hue, 2 + (x - ox - 14 + y - oy - 12) / 10));
                }
            }
        }
    }
    // 4: a mushroom: a spotted red cap on a pale stem.
    {
        const auto [ox, oy] = cell_origin(4);
        c.fill_rect(ox + 32, oy + 44, 16, 28, sprite_grey(2));
        c.fill_rect(ox + 44, oy + 44, 4, 28, sprite_grey(5));
        for (int y = oy + 14; y < oy + 46; ++y) {
            for (int x = ox + 12; x < ox + 68; ++x) {
                if (in_circle(x, y, 2 * (ox + 40), 2 * (oy + 46), 28)) {
                    c.set(x, y, sprite_colour(k_red_hue, 3 + (y - oy - 14) / 5));
                }
            }
        }
        for (const auto& [sx, sy, r] : {std::tuple{30, 28, 4}, std::tuple{48, 24, 5},
                                        std::tuple{58, 38, 3}, std::tuple{22, 40, 3}}) {
            fill_circle(c, 2 * (ox + sx), 2 * (oy + sy), r, sprite_grey(0));
        }
    }
    // 5: a five-pointed star.
    {
        const auto [ox, oy] = cell_origin(5);
        const int cx        = ox + 40;
        const int cy        = oy + 47;
        // Corners of the star, outer radius 26 and inner 11, the first point up.
        static constexpr int k_star[10][2] = {{0, -26}, {6, -9},   {25, -8}, {10, 3},   {15, 21},
                                              {0, 11},  {-15, 21}, {-10, 3}, {-25, -8}, {-6, -9}};
        std::vector<std::pair<int, int>> corners;
        for (const auto& corner : k_star) {
            corners.emplace_back(cx + corner[0], cy + corner[1]);
        }
        fill_polygon(c, corners, k_yellow_hue, 1, 8, cy - 26, cy + 21);
    }
    // 6: a key.
    {
        const auto [ox, oy] = cell_origin(6);
        fill_circle(c, 2 * (ox + 24), 2 * (oy + 45), 12, sprite_colour(k_orange_hue, 5));
        fill_circle(c, 2 * (ox + 24), 2 * (oy + 45), 5, 255);
        c.fill_rect(ox + 34, oy + 42, 34, 6, sprite_colour(k_orange_hue, 5));
        c.fill_rect(ox + 34, oy + 42, 34, 2, sprite_colour(k_orange_hue, 2));
        c.fill_rect(ox + 56, oy + 48, 4, 8, sprite_colour(k_orange_hue, 7));
        c.fill_rect(ox + 63, oy + 48, 4, 10, sprite_colour(k_orange_hue, 7));
    }
    // 7: a potion bottle.
    {
        const auto [ox, oy] = cell_origin(7);
        c.fill_rect(ox + 35, oy + 14, 10, 5, sprite_colour(k_orange_hue, 10));
        c.fill_rect(ox + 36, oy + 19, 8, 14, sprite_grey(4));
        for (int y = oy + 30; y < oy + 76; ++y) {
            for (int x = ox + 16; x < ox + 64; ++x) {
                if (in_circle(x, y, 2 * (ox + 40), 2 * (oy + 54), 21)) {
                    const bool liquid = y > oy + 50;
                    c.set(x, y,
                          liquid ? sprite_colour(k_green_hue, 3 + (y - oy - 50) / 4)
                                 : sprite_grey(3 + (x - ox - 16) / 8));
                }
            }
        }
        fill_circle(c, 2 * (ox + 32), 2 * (oy + 44), 3, sprite_grey(0));
    }
    // A banner of confetti, a random colour in every pixel: besides
    // making a title, it fills the LZW table, so the code stream shows a
    // reader a fresh start of the table.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 320; ++x) {
            c.set(x, y,
                  sprite_colour(static_cast<int>(noise(x, y, 111) % k_sprite_hues),
                                9 + static_cast<int>(noise(x, y, 112) % 5)));
        }
    }
    draw_shadowed_text(c, 4, 4, "SPRITES: press o on one to grab it", sprite_grey(0),
                       sprite_grey(14), 1);
    return {c, sprite_palette()};
}

Picture noise_picture() {
    Canvas c(1024, 256);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            c.set(x, y, static_cast<uint8_t>(noise(x, y, 121)));
        }
    }
    return {c, make_demo_palette()};
}

Picture gradient_picture() {
    Canvas c(1024, 256);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            c.set(x, y, static_cast<uint8_t>((x + 2 * y) / 5 % 256));
        }
    }
    return {c, make_demo_palette()};
}

std::vector<uint8_t> bmp_file(const Picture& picture) {
    const Canvas& image = picture.image;
    if (image.width != 320 || image.height != 200) {
        throw std::logic_error("the bitmap picture is 320 by 200");
    }
    const uint32_t pixel_offset = 14 + 40 + 256 * 4;
    const uint32_t pixel_bytes  = 320 * 200;
    ByteWriter out;
    out.text("BM").u32(pixel_offset + pixel_bytes).u16(0).u16(0).u32(pixel_offset);
    out.u32(40).i32(320).i32(200).u16(1).u16(8).u32(0).u32(pixel_bytes);
    out.i32(2835).i32(2835).u32(256).u32(256); // 72 pixels per inch; all 256 colours used
    for (const Rgb666& entry : picture.palette) {
        out.u8(to_8bit(entry.blue)).u8(to_8bit(entry.green)).u8(to_8bit(entry.red)).u8(0);
    }
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            out.u8(image.at(x, y));
        }
    }
    return out.data;
}

std::vector<uint8_t> pcx_file(const Picture& picture) {
    const Canvas& image = picture.image;
    if (image.width % 2 != 0 || image.width > 0xFFFF || image.height > 0xFFFF) {
        throw std::logic_error("the PCX picture needs an even width");
    }
    ByteWriter out;
    out.u8(0x0A).u8(5).u8(1).u8(8);
    out.u16(0)
        .u16(0)
        .u16(static_cast<uint16_t>(image.width - 1))
        .u16(static_cast<uint16_t>(image.height - 1));
    out.u16(static_cast<uint16_t>(image.width)).u16(static_cast<uint16_t>(image.height));
    for (int i = 0; i < 16; ++i) {
        // The 16-colour header palette, for readers of 16-colour pictures:
        // the first 16 entries.
        const Rgb666& entry = picture.palette[i];
        out.u8(to_8bit(entry.red)).u8(to_8bit(entry.green)).u8(to_8bit(entry.blue));
    }
    out.u8(0).u8(1).u16(static_cast<uint16_t>(image.width)).u16(1);
    out.u16(static_cast<uint16_t>(image.width)).u16(static_cast<uint16_t>(image.height));
    out.repeat(0, 128 - out.data.size());
    for (int y = 0; y < image.height; ++y) {
        int x = 0;
        while (x < image.width) {
            const uint8_t value = image.at(x, y);
            int run             = 1;
            while (x + run < image.width && run < 63 && image.at(x + run, y) == value) {
                ++run;
            }
            // A single byte stands for itself unless its top two bits are
            // set, which would mark it as a run count.
            if (run > 1 || (value & 0xC0) == 0xC0) {
                out.u8(static_cast<uint8_t>(0xC0 | run));
            }
            out.u8(value);
            x += run;
        }
    }
    out.u8(0x0C);
    for (const Rgb666& entry : picture.palette) {
        out.u8(to_8bit(entry.red)).u8(to_8bit(entry.green)).u8(to_8bit(entry.blue));
    }
    return out.data;
}

std::vector<uint8_t> gif_lzw_codes(const std::vector<uint8_t>& indices, int root_bits) {
    const int clear_code = 1 << root_bits;
    const int end_code   = clear_code + 1;
    // child[code * 256 + pixel]: the code of that string followed by that
    // pixel, 0 when not in the table (no string's code is 0 but a root's).
    std::vector<uint16_t> child(4096 * 256, 0);
    std::vector<uint8_t> out;
    uint32_t bit_buffer = 0;
    int bit_count       = 0;
    auto put            = [&](int code, int width) {
        bit_buffer |= static_cast<uint32_t>(code) << bit_count;
        bit_count += width;
        while (bit_count >= 8) {
            out.push_back(static_cast<uint8_t>(bit_buffer));
            bit_buffer >>= 8;
            bit_count -= 8;
        }
    };
    int width    = root_bits + 1;
    int next     = clear_code + 2;
    auto restart = [&] {
        std::fill(child.begin(), child.end(), 0);
        width = root_bits + 1;
        next  = clear_code + 2;
    };
    put(clear_code, width);
    if (indices.empty()) {
        put(end_code, width);
    } else {
        int prefix = indices[0];
        for (size_t i = 1; i < indices.size(); ++i) {
            const int pixel      = indices[i];
            const uint16_t known = child[static_cast<size_t>(prefix) * 256 + pixel];
            if (known != 0) {
                prefix = known;
                continue;
            }
            put(prefix, width);
            // The decoder learns each entry one code later than this side
            // makes it; the code width grows once an entry needs the wider
            // codes, and the table is started afresh before it is full.
            if (next < 4095) {
                child[static_cast<size_t>(prefix) * 256 + pixel] = static_cast<uint16_t>(next);
                if (next == (1 << width)) {
                    ++width;
                }
                ++next;
            } else {
                put(clear_code, width);
                restart();
            }
            prefix = pixel;
        }
        put(prefix, width);
        // The decoder adds an entry on reading that last code, and widens
        // its codes if that entry fills the present width.
        if (next == (1 << width) && width < 12) {
            ++width;
        }
        put(end_code, width);
    }
    if (bit_count > 0) {
        out.push_back(static_cast<uint8_t>(bit_buffer));
    }
    return out;
}

std::vector<uint8_t> gif_file(const Picture& picture, std::string_view comment) {
    const Canvas& image = picture.image;
    ByteWriter out;
    out.text("GIF89a")
        .u16(static_cast<uint16_t>(image.width))
        .u16(static_cast<uint16_t>(image.height));
    // Global table of 2^(7 + 1) colours, 8 bits of colour resolution;
    // background colour 255; no aspect ratio given.
    out.u8(0xF7).u8(255).u8(0);
    for (const Rgb666& entry : picture.palette) {
        out.u8(to_8bit(entry.red)).u8(to_8bit(entry.green)).u8(to_8bit(entry.blue));
    }
    // Graphic control: no disposal, no delay, colour 255 transparent.
    out.u8(0x21).u8(0xF9).u8(4).u8(0x01).u16(0).u8(255).u8(0);
    for (size_t at = 0; at < comment.size(); at += 255) {
        const std::string_view part = comment.substr(at, 255);
        if (at == 0) {
            out.u8(0x21).u8(0xFE);
        }
        out.u8(static_cast<uint8_t>(part.size())).text(part);
    }
    if (!comment.empty()) {
        out.u8(0);
    }
    out.u8(0x2C)
        .u16(0)
        .u16(0)
        .u16(static_cast<uint16_t>(image.width))
        .u16(static_cast<uint16_t>(image.height))
        .u8(0);
    out.u8(8);
    const std::vector<uint8_t> codes = gif_lzw_codes(image.pixels, 8);
    for (size_t at = 0; at < codes.size(); at += 255) {
        const size_t length = std::min<size_t>(255, codes.size() - at);
        out.u8(static_cast<uint8_t>(length));
        out.data.insert(out.data.end(), codes.begin() + static_cast<long>(at),
                        codes.begin() + static_cast<long>(at + length));
    }
    out.u8(0).u8(0x3B);
    return out.data;
}

} // namespace tessery::demo
