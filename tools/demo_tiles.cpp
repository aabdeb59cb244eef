/*
 * Builds the tiles of the demo set from arithmetic, noise with fixed seeds and drawn text, and
 * lays out runs of them as archive bytes. Small helpers turn a position into a shade or a colour;
 * one builder per picture paints a Canvas back to front and returns it with an attribute word, 0
 * for a plain tile. make_demo_tiles calls the builders and puts each result at its tile number.
 * tile_count_word then scans that vector for the count, and archive_file writes an inclusive range
 * of it. The builders share no changing state, so their order does not matter, but the slots they
 * are stored in do.
 */
#include "demo_tiles.h"

#include "byte_writer.h"
#include "demo_palette.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>

namespace tessery::demo {

namespace {

// Lower shades are lighter throughout: raised edges use small numbers and shadows large ones.
uint8_t grey(int shade) {
    return ramp_colour(k_grey, shade);
}

// A shade between whole shades shown by ordered dithering: `sixteenths` is
// the shade times 16.
int dithered_shade(int sixteenths, int x, int y) {
    // The whole part is the base shade, and the remainder decides how many pixels of the dither
    // pattern take the next one. For 40 the base is 2, and pixels whose dither value is below 8
    // become 3.
    return sixteenths / 16 + ((sixteenths % 16) > dither(x, y) ? 1 : 0);
}

// Running bond brickwork: bricks of bw by bh pixels including one pixel of
// mortar at their right and bottom, every other course shifted half a brick.
uint8_t brick_pixel(int x, int y, int ramp, int base_shade, uint8_t mortar, uint32_t seed,
                    int bw = 16, int bh = 8) {
    // Works from absolute coordinates, which must not be negative, so a caller that starts a wall
    // part way down a canvas gets whole courses only if its first row is a multiple of bh.
    const int course  = y / bh;
    // With the default sizes an odd course adds 8 to x, so its mortar falls at x = 7 and 23, where
    // even courses have it at 15 and 31.
    const int shifted = x + (course % 2) * (bw / 2);
    const int bx      = shifted % bw;
    const int by      = y % bh;
    if (bx == bw - 1 || by == bh - 1) {
        return mortar;
    }
    // One draw per brick gives -2 to 2 for the whole brick, and a second draw per pixel gives -1
    // to 1 for grain; seed + 1 keeps the two patterns apart. With base shade 12 the face runs from
    // 9 to 15, and the edge steps below widen that to 6 to 17.
    const int brick = static_cast<int>(noise(shifted / bw, course, seed) % 5) - 2;
    int shade       = base_shade + brick + static_cast<int>(noise(x, y, seed + 1) % 3) - 1;
    if (by == 0) {
        shade -= 2;
    } else if (by == bh - 2) {
        // Row bh - 2 is the last row of the brick itself, because row bh - 1 has already returned
        // as mortar.
        shade += 2;
    }
    if (bx == 0) {
        shade -= 1;
    }
    return ramp_colour(ramp, shade);
}

// A lit ball: `level` of the returned colour runs from 0 (the highlight) to
// 31 (the far side), the light coming from the upper left.
template <typename Colour>
void shade_ball(Canvas& canvas, int cx2, int cy2, int radius, Colour colour) {
    // The divisor 0.9975 is the length of (-0.45, -0.55, 0.70), so the light vector has length 1
    // and the dot product below is the cosine of the angle to the light.
    const double lx = -0.45 / 0.9975;
    const double ly = -0.55 / 0.9975;
    const double lz = 0.70 / 0.9975;
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            if (!in_circle(x, y, cx2, cy2, radius)) {
                continue;
            }
            // The centre arrives doubled, so that it can lie between two pixels: 64 means the
            // middle of a 64-pixel side. The pixel's own centre is 2 * x + 1 on the same scale.
            const double nx    = (2 * x + 1 - cx2) / (2.0 * radius);
            const double ny    = (2 * y + 1 - cy2) / (2.0 * radius);
            // The height of the sphere over this pixel follows from the unit normal. The max keeps
            // rounding at the rim from passing a negative number to sqrt.
            const double nz    = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
            const double light = nx * lx + ny * ly + nz * lz;
            // Light below 0 counts as 0, so the side turned away has one flat level. The dither
            // value is added before the cut to an integer to blend the steps: light 0.6 gives
            // 15.6, so a dither value of 0 leads to level 12 and one of 7 to level 11.
            int level = 27 - static_cast<int>(std::max(0.0, light) * 26.0 + dither(x, y) / 16.0);
            if (light > 0.97) {
                level = 0;
            }
            canvas.set(x, y, colour(std::clamp(level, 0, 31)));
        }
    }
}

Tile welcome() {
    Canvas c(192, 72, 0);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            // The shade runs from 10 in row 0 to 22 in row 71. The product is divided last, since
            // y / 71 in integers would be 0 for all rows but the last.
            c.set(x, y, ramp_colour(k_blue, dithered_shade(10 * 16 + y * 12 * 16 / 71, x, y)));
        }
    }
    c.fill_rect(0, 0, 192, 2, grey(4));
    c.fill_rect(0, 0, 2, 72, grey(4));
    c.fill_rect(0, 70, 192, 2, grey(26));
    c.fill_rect(190, 0, 2, 72, grey(26));
    // The scale given here must match the one the text is drawn with, or the line sits off centre.
    auto centred = [&](std::string_view text, int scale) {
        return (c.width - text_width(text, scale)) / 2;
    };
    draw_shadowed_text(c, centred("TESSERY", 3), 8, "TESSERY", ramp_colour(k_yellow, 2),
                       ramp_colour(k_blue, 28), 3);
    draw_text(c, centred("demo art set", 1), 40, "demo art set", grey(1));
    draw_text(c, centred("PgUp/PgDn: tiles", 1), 54, "PgUp/PgDn: tiles", grey(9));
    return {c, 0};
}

Tile brick_wall() {
    Canvas c(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            c.set(x, y, brick_pixel(x, y, k_red, 12, grey(16), 11));
        }
    }
    return {c, 0};
}

Tile blue_ball() {
    Canvas c(64, 64);
    shade_ball(c, 64, 64, 30, [](int level) { return ramp_colour(k_blue, level); });
    return {c, 0};
}

Tile checker() {
    Canvas c(16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Squares are 4 pixels wide, so 16 pixels hold two full light and dark pairs and the
            // pattern continues when tiles are laid side by side.
            c.set(x, y, ((x / 4 + y / 4) % 2) ? grey(26) : grey(2));
        }
    }
    return {c, 0};
}

Tile single_pixel() {
    Canvas c(1, 1, ramp_colour(k_red, 6));
    return {c, 0};
}

// A two-bladed propeller in a ring, turned by 45 degrees in each frame.
Tile propeller(int frame) {
    static constexpr double k_half_root2       = 0.70710678118654752;
    // Unit vectors along the blades, indexed by frame, which must be 0 to 3. Both blades look
    // alike, so a half turn brings the picture back and four steps of 45 degrees close the loop.
    static constexpr double k_directions[4][2] = {
        {1, 0}, {k_half_root2, k_half_root2}, {0, 1}, {-k_half_root2, k_half_root2}};
    const double ux = k_directions[frame][0];
    const double uy = k_directions[frame][1];
    Canvas c(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (in_circle(x, y, 32, 32, 15) && !in_circle(x, y, 32, 32, 13)) {
                c.set(x, y, grey(12));
                continue;
            }
            const double px     = x + 0.5 - 16;
            const double py     = y + 0.5 - 16;
            // Projects the pixel on the blade direction: along is the distance from the hub,
            // signed by blade, and across is the distance from the blade's middle line. With a
            // unit vector both are in pixels, so the test below gives a bar about 3 pixels thick
            // reaching 12 pixels each way.
            const double along  = px * ux + py * uy;
            const double across = std::abs(px * uy - py * ux);
            if (across <= 1.6 && std::abs(along) <= 12) {
                c.set(x, y, ramp_colour(k_red, 4 + static_cast<int>(std::abs(along) * 1.25)));
            }
        }
    }
    // The hub is drawn after the blades because it covers the place where they cross.
    fill_circle(c, 32, 32, 3, ramp_colour(k_yellow, 2));
    // Only the first frame in playing order carries the animation. The count is 3 for a run of
    // four tiles, so it counts the frames that follow this one.
    const uint32_t attribute = frame == 0 ? attribute_word(3, AnimationKind::forward, 3) : 0;
    return {c, attribute};
}

// A green tube bent into a ring, see-through inside and out.
Tile ring() {
    Canvas c(48, 48);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            if (!in_circle(x, y, 48, 48, 22) || in_circle(x, y, 48, 48, 11)) {
                continue;
            }
            const double dx         = x + 0.5 - 24;
            const double dy         = y + 0.5 - 24;
            // 16.5 lies midway between the radii 11 and 22, so this is 0 on the crown of the tube
            // and at most 5.5 at its rims. The shade then runs from 4 on the lit crown to 21 at
            // the far rim.
            const double off_middle = std::abs(std::sqrt(dx * dx + dy * dy) - 16.5);
            // The upper left of the tube catches the light.
            const int lit = (dx + dy < 0) ? -2 : 2;
            c.set(x, y, ramp_colour(k_green, 6 + lit + static_cast<int>(off_middle * 2.5)));
        }
    }
    return {c, 0};
}

Tile arrow() {
    Canvas c(64, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool shaft = x >= 2 && x < 40 && y >= 12 && y < 20;
            // The head: half its height shrinks from 16 at column 40 to 0 at 62.
            const bool head = x >= 40 && x <= 62 && std::abs(2 * y + 1 - 32) <= (62 - x) * 32 / 22;
            if (shaft || head) {
                c.set(x, y, ramp_colour(k_cyan, y < 16 ? 5 : 11));
            }
        }
    }
    // A darker edge wherever the arrow meets the see-through surround.
    Canvas edged = c;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (c.at(x, y) == k_transparent) {
                continue;
            }
            // The border tests come first so that the neighbour lookups after them are not reached
            // with a position outside the canvas. The tests rely on pixels that were never set
            // reading as k_transparent.
            const bool edge = x == 0 || y == 0 || x == 63 || y == 31 ||
                              c.at(x - 1, y) == k_transparent || c.at(x + 1, y) == k_transparent ||
                              c.at(x, y - 1) == k_transparent || c.at(x, y + 1) == k_transparent;
            if (edge) {
                edged.set(x, y, ramp_colour(k_cyan, 22));
            }
        }
    }
    return {edged, attribute_word(0, AnimationKind::none, 0, 8, -4)};
}

// A fluted sandstone column 200 rows tall.
Tile pillar() {
    Canvas c(24, 200);
    for (int y = 0; y < 200; ++y) {
        const bool capital = y < 12;
        const bool base    = y >= 188;
        for (int x = 0; x < 24; ++x) {
            if (capital || base) {
                // Both ends count bands of 4 rows from the outer end inward, so the capital and
                // the base mirror each other with shades 3, 6 and 9.
                const int band = capital ? y / 4 : (199 - y) / 4;
                c.set(x, y, ramp_colour(k_brown, 3 + band * 3 + (x == 0 || x == 23 ? 4 : 0)));
            } else if (x >= 3 && x < 21) {
                // The shaft covers columns 3 to 20 and leaves the rest see-through beside the
                // wider ends. The distance from the middle is 0 at columns 11 and 12 and 8 at
                // columns 3 and 20; with the flute step, column 3 gets shade 2 + 8 + 3 = 13.
                const int round = std::abs(2 * x + 1 - 24) / 2;
                const int flute = (x % 3 == 0) ? 3 : 0;
                c.set(x, y, ramp_colour(k_brown, 2 + round + flute));
            }
        }
    }
    return {c, 0};
}

Tile palette_chart() {
    Canvas c(128, 128);
    for (int ramp = 0; ramp < 8; ++ramp) {
        for (int shade = 0; shade < k_shades; ++shade) {
            // One band of 16 rows per ramp and 4 columns per shade, so a colour can be found from
            // its position: x / 4 is the shade and y / 16 the ramp.
            c.fill_rect(shade * 4, ramp * 16, 4, 16, ramp_colour(ramp, shade));
        }
    }
    return {c, 0};
}

void plaque(Canvas& c, int x, int y, std::string_view text, int scale) {
    // The box grows with the text by a margin of 2 * scale on each side, matching the offset the
    // text is drawn at. It paints over what is there, so callers draw it last.
    const int w = text_width(text, scale) + 4 * scale;
    const int h = 12 * scale;
    c.fill_rect(x, y, w, h, grey(29));
    c.outline(x, y, w, h, ramp_colour(k_yellow, 6));
    draw_shadowed_text(c, x + 2 * scale, y + 2 * scale, text, ramp_colour(k_yellow, 2), grey(31),
                       scale);
}

// Tiles in many colours with coordinates written on them, for finding one's
// way around a tile larger than the screen.
Tile mosaic() {
    Canvas c(640, 400);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            const int cx = x % 40;
            const int cy = y % 40;
            // Heavy lines are tested first because each of them also falls on a line of the finer
            // 40-pixel grid.
            if (x % 160 < 3 || y % 80 < 3) {
                c.set(x, y, grey(27));
            } else if (cx < 2 || cy < 2) {
                c.set(x, y, grey(21));
            } else {
                // The + 1 skips ramp 0. Neighbouring cells differ by 1 in the sum, so they never
                // share a ramp: cell (2, 1) takes ramp 4 and cell (3, 1) ramp 5.
                const int ramp = (x / 40 + y / 40) % 7 + 1;
                c.set(x, y, ramp_colour(ramp, 4 + (cx + cy) / 8));
            }
        }
    }
    for (int y = 0; y < 400; y += 80) {
        for (int x = 0; x < 640; x += 160) {
            const std::string label = std::to_string(x) + "," + std::to_string(y);
            draw_shadowed_text(c, x + 6, y + 6, label, grey(0), grey(31));
        }
    }
    plaque(c, 200, 112, "640x400", 3);
    return {c, 0};
}

Tile odd_size() {
    Canvas c(100, 37);
    for (int y = 0; y < 37; ++y) {
        for (int x = 0; x < 100; ++x) {
            // x + 2 * y reaches 99 + 72 = 171 in the last corner, so the shade runs from 2 to 22
            // over the tile. A change of size needs a new divisor.
            c.set(
                x, y,
                ramp_colour(k_yellow, dithered_shade(2 * 16 + (x + 2 * y) * 16 * 20 / 171, x, y)));
        }
    }
    c.outline(0, 0, 100, 37, ramp_colour(k_brown, 20));
    draw_text(c, (100 - text_width("100x37")) / 2, 15, "100x37", ramp_colour(k_brown, 26));
    return {c, 0};
}

Tile see_through() {
    return {Canvas(16, 16), 0};
}

Tile heart() {
    Canvas c(16, 14);
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The heart curve (x^2 + y^2 - 1)^3 = x^2 y^3, scaled to the tile.
            const double hx = (x + 0.5 - 8) / 6.7;
            // Rows count downward while the curve's y axis points up, hence the subtraction;
            // without it the heart would stand on its head.
            const double hy = (7.45 - (y + 0.5)) / 6.1;
            const double a  = hx * hx + hy * hy - 1;
            // The expression is negative inside the curve and positive outside, so this fills the
            // whole shape and not just its outline.
            if (a * a * a - hx * hx * hy * hy * hy <= 0) {
                const int shade = 6 + (x + y) / 3;
                c.set(x, y, ramp_colour(k_red, shade));
            }
        }
    }
    // The glint goes on after the fill, which would otherwise cover it.
    c.set(4, 3, ramp_colour(k_red, 0));
    c.set(5, 3, ramp_colour(k_red, 1));
    c.set(4, 4, ramp_colour(k_red, 1));
    return {c, 0};
}

// A glowing dot that grows over four frames and shrinks back.
Tile pulse(int frame) {
    // Frames 0 to 3 have radii 2, 4, 6 and 8, the last just filling the 16-pixel tile.
    const int radius = 2 + 2 * frame;
    Canvas c(16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (!in_circle(x, y, 16, 16, radius)) {
                continue;
            }
            const int dx        = 2 * x + 1 - 16;
            const int dy        = 2 * y + 1 - 16;
            // The offsets are doubled, so the squared distance is 4 times too large and the
            // divisor carries the same 4. The result grows from the centre outward: 7 is the last
            // yellow step, shade 8, and 8 the first red one, shade 4.
            const int closeness = (dx * dx + dy * dy) * 16 / (4 * radius * radius); // 0 to 16
            c.set(x, y,
                  closeness < 8 ? ramp_colour(k_yellow, 1 + closeness)
                                : ramp_colour(k_red, closeness - 4));
        }
    }
    const uint32_t attribute = frame == 0 ? attribute_word(3, AnimationKind::oscillate, 4) : 0;
    return {c, attribute};
}

Tile thin_column() {
    Canvas c(1, 200);
    for (int y = 0; y < 200; ++y) {
        // Eight ramps of 25 rows each. The last row of a ramp has y % 25 = 24, which gives exactly
        // shade 31, so every ramp is run from end to end.
        c.set(0, y, ramp_colour(y / 25, (y % 25) * 31 / 24));
    }
    return {c, 0};
}

Tile thin_row() {
    Canvas c(320, 1);
    for (int x = 0; x < 320; ++x) {
        c.set(x, 0, ramp_colour(x / 40, (x % 40) * 31 / 39));
    }
    return {c, 0};
}

Tile wide_banner() {
    Canvas c(321, 40);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 321; ++x) {
            c.set(x, y, ramp_colour(k_red, 10 + ((y / 4) % 2) * 3));
        }
    }
    c.outline(0, 0, 321, 40, ramp_colour(k_yellow, 3));
    draw_shadowed_text(c, 8, 16, "321 wide: shown from the top left", grey(0), grey(31));
    return {c, 0};
}

Tile rings() {
    Canvas c(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const double dx     = x + 0.5 - 128;
            const double dy     = y + 0.5 - 128;
            const double d      = std::sqrt(dx * dx + dy * dy);
            const int band      = static_cast<int>(d / 8);
            const double within = d - band * 8.0; // 0 to 8 across one band
            // The shade is 4 in the middle of a band and about 14 at both its edges, which makes
            // each ring look rounded. A pixel at distance 20 is in band 2 with within = 4, so it
            // takes shade 4 of ramp 2.
            c.set(x, y, ramp_colour(band % 8, 4 + static_cast<int>(std::abs(within - 4) * 2.5)));
        }
    }
    draw_shadowed_text(c, 128 - text_width("256x256") / 2, 124, "256x256", grey(0), grey(31));
    return {c, 0};
}

Tile two_by_two() {
    Canvas c(2, 2);
    c.set(0, 0, grey(0));
    c.set(1, 0, ramp_colour(k_red, 6));
    c.set(0, 1, ramp_colour(k_green, 6));
    c.set(1, 1, ramp_colour(k_blue, 6));
    return {c, 0};
}

Tile one_by_two() {
    Canvas c(1, 2);
    c.set(0, 0, ramp_colour(k_yellow, 4));
    c.set(0, 1, ramp_colour(k_purple, 8));
    return {c, 0};
}

// A target whose centre offsets move it off the middle of the screen.
Tile target() {
    Canvas c(32, 32);
    // The radii are 15, 11, 7 and 3. The largest disc comes first, since each smaller one is
    // painted over it, and radius / 4 gives 3, 2, 1 and 0, so red and grey alternate from a red
    // rim to a grey centre.
    for (int radius = 15; radius > 0; radius -= 4) {
        const uint8_t colour = (radius / 4) % 2 ? ramp_colour(k_red, 8) : grey(2);
        fill_circle(c, 32, 32, radius, colour);
    }
    for (int i = 1; i < 31; ++i) {
        c.set(i, 16, grey(31));
        c.set(16, i, grey(31));
    }
    return {c, attribute_word(0, AnimationKind::none, 0, -10, 12)};
}

Tile button() {
    Canvas c(64, 64, ramp_colour(k_purple, 10));
    // Each pass draws one ring of the bevel, a pixel further in. The dark bottom and right sides
    // come after the light ones and so own the two corners they share with them.
    for (int i = 0; i < 4; ++i) {
        c.fill_rect(i, i, 64 - 2 * i, 1, ramp_colour(k_purple, 3 + i));
        c.fill_rect(i, i, 1, 64 - 2 * i, ramp_colour(k_purple, 3 + i));
        c.fill_rect(i, 63 - i, 64 - 2 * i, 1, ramp_colour(k_purple, 22 - i));
        c.fill_rect(63 - i, i, 1, 64 - 2 * i, ramp_colour(k_purple, 22 - i));
    }
    draw_shadowed_text(c, 32 - text_width("OK", 3) / 2 + 2, 21, "OK", grey(0),
                       ramp_colour(k_purple, 26), 3);
    return {c, 0};
}

Tile planks() {
    Canvas c(32, 32);
    for (int y = 0; y < 32; ++y) {
        const int plank = y / 8;
        // Moves the joint from plank to plank so that no two line up: it falls at columns 5, 18,
        // 31 and 12.
        const int joint = (plank * 13 + 5) % 32;
        for (int x = 0; x < 32; ++x) {
            // Multiplying the row by 6 makes the noise change faster down than across, which draws
            // it out into grain along the plank. The offset of 37 per plank takes each one from
            // another part of the noise.
            int shade = 8 + smooth_noise(x + plank * 37, (y % 8) * 6, 8, 41) * 8 / 256;
            if (y % 8 == 0) {
                shade -= 2;
            }
            if (y % 8 == 7 || x == joint) {
                shade = 24;
            }
            c.set(x, y, ramp_colour(k_brown, shade));
        }
        // Two nails beside the joint, set after the row is painted so that the wood does not cover
        // them. Adding 30 modulo 32 steps back 2 columns: the joint at 31 has nails at 1 and 29.
        if (y % 8 == 3) {
            c.set((joint + 2) % 32, y, grey(12));
            c.set((joint + 30) % 32, y, grey(12));
        }
    }
    return {c, 0};
}

Tile grass() {
    Canvas c(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            int shade =
                9 + smooth_noise(x, y, 8, 51) * 6 / 256 + static_cast<int>(noise(x, y, 52) % 3);
            // About one pixel in 23 becomes a light blade and another a dark one, replacing the
            // soft shade and not adding to it.
            const uint32_t blade = noise(x, y, 53) % 23;
            if (blade == 0) {
                shade = 4;
            } else if (blade == 1) {
                shade = 20;
            }
            c.set(x, y, ramp_colour(k_green, shade));
        }
    }
    return {c, 0};
}

Tile water() {
    Canvas c(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Diagonal stripes 16 steps apart, bent by the noise. Over 32 pixels x adds 64 and y
            // adds 96, both multiples of 16, so the stripes themselves meet up across tile edges.
            const int wave  = (x * 2 + y * 3 + smooth_noise(x, y, 8, 61) / 16) % 16;
            const int shade = wave == 0 ? 1 : 8 + std::abs(wave - 8);
            c.set(x, y, ramp_colour(k_cyan, shade));
        }
    }
    return {c, 0};
}

// Cobbles: each pixel belongs to the nearest of a jittered grid of centres,
// with mortar where two cobbles meet.
Tile stone() {
    Canvas c(32, 32);
    auto centre = [](int i, int j) {
        // One noise value serves both directions, x from its low bits and y from the bits above 8.
        // The jitter keeps each centre 2 to 6 pixels into its 8-pixel cell.
        const uint32_t h = noise(i, j, 71);
        return std::pair<int, int>{i * 8 + 2 + static_cast<int>(h % 5),
                                   j * 8 + 2 + static_cast<int>((h >> 8) % 5)};
    };
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            int nearest = 1 << 30;
            int second  = 1 << 30;
            int cell    = 0;
            // Looking one cell around is enough to find the nearest centre: the pixel's own cell
            // has one within 6 pixels in each direction, under 9 in all, while a centre two cells
            // away is at least 10 off.
            for (int j = y / 8 - 1; j <= y / 8 + 1; ++j) {
                for (int i = x / 8 - 1; i <= x / 8 + 1; ++i) {
                    const auto [px, py] = centre(i, j);
                    const int d         = (px - x) * (px - x) + (py - y) * (py - y);
                    if (d < nearest) {
                        // The old nearest must move down to second before it is overwritten, or
                        // the gap below would be measured against the wrong cobble.
                        second  = nearest;
                        nearest = d;
                        cell    = i * 64 + j;
                    } else if (d < second) {
                        second = d;
                    }
                }
            }
            // The gap between the two distances is near 0 where two cobbles are equally close, so
            // a small gap marks the joint. The roots are needed because a difference of squares
            // would make the mortar width vary with the distance from the centres.
            const double gap =
                std::sqrt(static_cast<double>(second)) - std::sqrt(static_cast<double>(nearest));
            // The cell number gives each cobble one shade from 9 to 14, and the pixel adds 0 or 1.
            const int shade = gap < 1.2 ? 24
                                        : 9 + static_cast<int>(noise(cell, 0, 72) % 6) +
                                              static_cast<int>(noise(x, y, 73) % 2);
            c.set(x, y, grey(shade));
        }
    }
    return {c, k_pay_mark};
}

Tile font_sheet() {
    Canvas c(128, 48, ramp_colour(k_blue, 26));
    for (int code = 32; code < 128; ++code) {
        // Codes 32 to 127 fill 6 rows of 16 cells, 8 pixels each way. Code 65 is number 33, so it
        // stands at x = 8, y = 16.
        const int i = code - 32;
        draw_text(c, (i % 16) * 8, (i / 16) * 8, std::string(1, static_cast<char>(code)), grey(0));
    }
    return {c, 0};
}

Tile label(std::string_view text, int ramp) {
    Canvas c(32, 32, ramp_colour(ramp, 14));
    c.outline(0, 0, 32, 32, ramp_colour(ramp, 4));
    draw_shadowed_text(c, 16 - text_width(text) / 2, 12, text, grey(0), grey(31));
    return {c, 0};
}

// The digits 1 to 4 on discs; played backward from the 4 they count down.
Tile countdown(int digit) {
    // Indexed by digit - 1, so digit must be 1 to 4.
    static constexpr int k_ramps[4] = {k_green, k_yellow, k_brown, k_red};
    Canvas c(24, 32);
    shade_ball(c, 24, 32, 11,
               [&](int level) { return ramp_colour(k_ramps[digit - 1], level / 2 + 4); });
    const std::string text(1, static_cast<char>('0' + digit));
    draw_shadowed_text(c, 12 - text_width(text, 2) / 2 + 1, 9, text, grey(0), grey(31), 2);
    // Playing backward starts at the highest tile of the run, so here the digit 4 carries the
    // animation, unlike the forward runs, where frame 0 does.
    const uint32_t attribute = digit == 4 ? attribute_word(3, AnimationKind::backward, 6) : 0;
    return {c, attribute};
}

// An island map: a height field of smooth noise raised around three centres,
// coloured from deep water to snow, with a coordinate grid every 128 pixels.
Tile world_map() {
    Canvas c(1024, 512);
    struct Island {
        int x, y, radius, lift;
    };
    static constexpr Island k_islands[] = {
        {260, 230, 210, 120}, {700, 180, 170, 100}, {820, 400, 120, 80}};
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 1024; ++x) {
            // A weighted mean of three noise sizes, 5, 3 and 2 tenths, lowered by 60 so that land
            // appears mainly where an island lifts it.
            int height = (smooth_noise(x, y, 128, 81) * 5 + smooth_noise(x, y, 48, 82) * 3 +
                          smooth_noise(x, y, 12, 83) * 2) /
                             10 -
                         60;
            for (const Island& island : k_islands) {
                const int dx = x - island.x;
                const int dy = y - island.y;
                const int r2 = island.radius * island.radius;
                const int d2 = dx * dx + dy * dy;
                if (d2 < r2) {
                    // The lift falls off with the squared distance: full at the centre, three
                    // quarters at half the radius, 0 at the shore of the circle. For the first
                    // island, 105 pixels out, it is (44100 - 11025) * 120 / 44100 = 90. The
                    // product is an int, so much larger radii or lifts could overflow it.
                    height += (r2 - d2) * island.lift / r2;
                }
            }
            uint8_t colour;
            // Heights are tested from low to high, so each branch needs only its upper limit.
            // Water gets darker with depth: height 30 gives blue shade 16 and height 109 gives 6.
            if (height < 110) {
                colour = ramp_colour(k_blue, 6 + (110 - height) / 8);
            } else if (height < 118) {
                colour = ramp_colour(k_yellow, 5);
            } else if (height < 160) {
                colour = ramp_colour(k_green, 7 + (height - 118) / 5);
            } else if (height < 195) {
                colour = ramp_colour(k_brown, 9 + (height - 160) / 4);
            } else {
                colour = grey(2 + (height - 195) / 12);
            }
            // The parity test sets every other pixel only, which gives dotted lines that leave the
            // map visible beneath.
            if ((x % 128 == 0 || y % 128 == 0) && (x + y) % 2 == 0) {
                colour = grey(28);
            }
            c.set(x, y, colour);
        }
    }
    for (int y = 0; y < 512; y += 128) {
        for (int x = 0; x < 1024; x += 128) {
            const std::string text = std::to_string(x) + "," + std::to_string(y);
            draw_shadowed_text(c, x + 3, y + 3, text, grey(0), grey(31));
        }
    }
    plaque(c, 16, 16, "1024x512", 4);
    return {c, 0};
}

Tile widest_row() {
    Canvas c(1024, 1);
    for (int x = 0; x < 1024; ++x) {
        // Runs through all 256 colour indices in order, 4 pixels each, ending with 255 at columns
        // 1020 to 1023.
        c.set(x, 0, static_cast<uint8_t>(x / 4));
    }
    return {c, 0};
}

Tile tallest_column() {
    Canvas c(1, 512);
    for (int y = 0; y < 512; ++y) {
        c.set(0, y, static_cast<uint8_t>(y / 2));
    }
    return {c, 0};
}

Tile stone_bricks() {
    Canvas c(64, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            c.set(x, y, brick_pixel(x, y, k_grey, 13, grey(24), 91));
        }
    }
    return {c, 0};
}

Tile last_tile() {
    Canvas c(8, 8);
    draw_text(c, 0, 0, "*", ramp_colour(k_yellow, 2));
    return {c, 0};
}

} // namespace

uint32_t attribute_word(int frame_count, AnimationKind kind, int speed, int x_offset,
                        int y_offset) {
    // The count is in bits 0 to 5, the kind from bit 6, the x offset in bits 8 to 15, the y offset
    // in 16 to 23 and the speed in 24 to 27. Offsets pass through int8_t and uint8_t so that a
    // negative one keeps to its byte: -4 becomes 0xFC, where plain widening would set all the bits
    // above. Count and speed are masked, so a count of 64 turns into 0. Offsets must lie within
    // -128 to 127.
    return static_cast<uint32_t>(frame_count & 0x3F) | static_cast<uint32_t>(kind) << 6 |
           static_cast<uint32_t>(static_cast<uint8_t>(static_cast<int8_t>(x_offset))) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(static_cast<int8_t>(y_offset))) << 16 |
           static_cast<uint32_t>(speed & 0x0F) << 24;
}

Canvas valley_scene() {
    Canvas c(320, 200, 0);
    // Sky: dark blue at the top, pale at the horizon.
    for (int y = 0; y < 140; ++y) {
        for (int x = 0; x < 320; ++x) {
            // The shade goes from 14 in row 0 to 2 in row 139. The layers are painted from far to
            // near, so each block below covers part of the ones before it.
            c.set(x, y, ramp_colour(k_blue, dithered_shade(14 * 16 - y * 12 * 16 / 139, x, y)));
        }
    }
    // Sun with a dithered glow.
    for (int y = 10; y < 64; ++y) {
        for (int x = 226; x < 280; ++x) {
            // The centre is doubled, so the sun stands at (252, 36). The rings are tested from the
            // inside out because the larger circles contain the smaller ones.
            if (in_circle(x, y, 504, 72, 12)) {
                c.set(x, y, ramp_colour(k_yellow, 0));
            } else if (in_circle(x, y, 504, 72, 17)) {
                c.set(x, y, ramp_colour(k_yellow, 3));
            } else if (in_circle(x, y, 504, 72, 21) && dither(x, y) < 6) {
                c.set(x, y, ramp_colour(k_yellow, 7));
            }
        }
    }
    // Clouds: a few overlapping discs, greyer underneath.
    struct Puff {
        int dx, dy, radius;
    };
    static constexpr Puff k_puffs[] = {{0, 0, 10}, {12, 3, 8}, {-12, 4, 7}, {5, -6, 8}};
    for (const auto& [cx, cy] : {std::pair{176, 24}, std::pair{120, 62}, std::pair{34, 84}}) {
        for (const Puff& puff : k_puffs) {
            for (int y = cy + puff.dy - puff.radius; y <= cy + puff.dy + puff.radius; ++y) {
                for (int x = cx + puff.dx - puff.radius; x <= cx + puff.dx + puff.radius; ++x) {
                    if (in_circle(x, y, 2 * (cx + puff.dx), 2 * (cy + puff.dy), puff.radius)) {
                        // The underside is judged against the middle of the whole cloud, not of
                        // the single disc, so overlapping discs agree on the colour and show no
                        // seams.
                        c.set(x, y, grey(y > cy + 4 ? 6 : 1));
                    }
                }
            }
        }
    }
    // Mountains: two triangle waves summed, snow on the higher peaks.
    auto ridge = [](int x) {
        // A triangle wave 100 columns long and up to 36 rows deep, with a finer one of 24 columns
        // and 14 rows on top. The ridge therefore stays within rows 70 to 120, and a smaller
        // result is a higher peak.
        const int broad = std::abs((x * 2 + 60) % 200 - 100) * 36 / 100;
        const int fine  = std::abs((x * 5 + 17) % 120 - 60) * 14 / 60;
        return 70 + broad + fine;
    };
    for (int x = 0; x < 320; ++x) {
        const int top  = ridge(x);
        // The next column starting lower means that the slope falls to the right; those slopes are
        // drawn lighter.
        const bool lit = ridge(x + 1) > top;
        for (int y = top; y < 140; ++y) {
            const int depth = y - top;
            // Snow lies thicker on higher peaks: 9 rows where the top is at 70, 1 row at 85 and
            // none from 86 down.
            if (top < 86 && depth < (86 - top) / 2 + 1) {
                c.set(x, y, grey(lit ? 1 : 5));
            } else {
                c.set(x, y, ramp_colour(k_purple, std::min(22, 12 + depth / 6 + (lit ? -2 : 0))));
            }
        }
    }
    // Green hills in front, darker toward the bottom.
    struct Hill {
        int centre, half_width, height;
    };
    static constexpr Hill k_hills[] = {{60, 90, 26}, {190, 110, 18}, {300, 70, 22}};
    for (int x = 0; x < 320; ++x) {
        int rise = 0;
        for (const Hill& hill : k_hills) {
            const int w2 = hill.half_width * hill.half_width;
            const int d  = x - hill.centre;
            // Each hill is a parabola, and the min stops it at 0 beyond its half width. Taking the
            // largest of the three joins them into one outline. The hills overlap enough that rise
            // never drops below 12; under 10 a strip of the canvas's starting colour would show
            // below row 140, where the mountains end.
            rise         = std::max(rise, hill.height * (w2 - std::min(w2, d * d)) / w2);
        }
        const int top = 150 - rise;
        for (int y = top; y < 200; ++y) {
            const int shade = 8 + (y - top) / 8 + static_cast<int>(noise(x, y, 5) % 3);
            c.set(x, y, ramp_colour(k_green, std::min(shade, 20)));
        }
    }
    // A tree.
    for (int y = 118; y < 174; ++y) {
        for (int x = 226; x < 234; ++x) {
            c.set(x, y, ramp_colour(k_brown, 20 + static_cast<int>(noise(x, y, 6) % 4)));
        }
    }
    // The crown is painted after the trunk and hides its top. All three discs are shaded by the
    // distance from the one point (218, 92), so they read as a single mass.
    for (const auto& [cx, cy, radius] :
         {std::tuple{230, 104, 22}, std::tuple{214, 116, 14}, std::tuple{246, 116, 14}}) {
        for (int y = cy - radius; y <= cy + radius; ++y) {
            for (int x = cx - radius; x <= cx + radius; ++x) {
                if (in_circle(x, y, 2 * cx, 2 * cy, radius)) {
                    const int dx = x - 218;
                    const int dy = y - 92;
                    const int shade =
                        6 +
                        static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy))) / 4 +
                        static_cast<int>(noise(x, y, 7) % 2);
                    c.set(x, y, ramp_colour(k_green, std::min(shade, 22)));
                }
            }
        }
    }
    // A brick wall in the foreground with a stone coping.
    for (int y = 168; y < 200; ++y) {
        for (int x = 0; x < 140; ++x) {
            // Row 168 is 21 * 8, so the wall begins with a whole course. The coping below takes
            // the 4 rows directly above it and juts out 2 pixels past the end.
            c.set(x, y, brick_pixel(x, y, k_red, 11, grey(16), 8));
        }
    }
    c.fill_rect(0, 164, 142, 4, grey(12));
    c.fill_rect(0, 164, 142, 1, grey(8));
    draw_shadowed_text(c, 8, 8, "TESSERY", ramp_colour(k_yellow, 2), ramp_colour(k_blue, 26), 2);
    draw_shadowed_text(c, 8, 28, "valley, 320x200", grey(1), ramp_colour(k_blue, 26));
    return c;
}

std::vector<Tile> make_demo_tiles() {
    namespace t = demo_tile;
    // Every slot exists from the start, so the assignments may come in any order, and a number
    // that none of them names keeps a default Tile.
    std::vector<Tile> tiles(k_demo_tiles);
    tiles[t::welcome]      = welcome();
    tiles[t::brick_wall]   = brick_wall();
    tiles[t::blue_ball]    = blue_ball();
    tiles[t::checker]      = checker();
    tiles[t::single_pixel] = single_pixel();
    for (int frame = 0; frame < 4; ++frame) {
        // Frames must occupy consecutive numbers in playing order, since the first one's attribute
        // gives just a count.
        tiles[t::propeller + frame] = propeller(frame);
    }
    // These two have one side of 0 and the other of 5: they keep their sizes in the archive tables
    // but add no pixel bytes.
    tiles[t::no_columns]    = {Canvas(0, 5), 0};
    tiles[t::no_rows]       = {Canvas(5, 0), 0};
    tiles[t::ring]          = ring();
    tiles[t::landscape]     = {valley_scene(), 0};
    tiles[t::arrow]         = arrow();
    tiles[t::pillar]        = pillar();
    tiles[t::palette_chart] = palette_chart();
    tiles[t::mosaic]        = mosaic();
    tiles[t::odd_size]      = odd_size();
    tiles[t::see_through]   = see_through();
    tiles[t::heart]         = heart();
    for (int frame = 0; frame < 4; ++frame) {
        tiles[t::pulse + frame] = pulse(frame);
    }
    tiles[t::thin_column]             = thin_column();
    tiles[t::thin_row]                = thin_row();
    tiles[t::wide_banner]             = wide_banner();
    tiles[t::rings]                   = rings();
    tiles[t::two_by_two]              = two_by_two();
    tiles[t::one_by_two]              = one_by_two();
    tiles[t::target]                  = target();
    tiles[t::button]                  = button();
    tiles[t::planks]                  = planks();
    tiles[t::grass]                   = grass();
    tiles[t::water]                   = water();
    tiles[t::stone]                   = stone();
    tiles[t::font_sheet]              = font_sheet();
    tiles[t::last_of_first_archive]   = label("255", k_cyan);
    tiles[t::first_of_second_archive] = label("256", k_green);
    for (int digit = 1; digit <= 4; ++digit) {
        // Digit 1 goes to the lowest number and 4 to the highest, which the backward run depends
        // on.
        tiles[t::countdown_first + digit - 1] = countdown(digit);
    }
    tiles[t::world_map]      = world_map();
    tiles[t::widest_row]     = widest_row();
    tiles[t::tallest_column] = tallest_column();
    tiles[t::stone_bricks]   = stone_bricks();
    tiles[t::last]           = last_tile();
    return tiles;
}

int32_t tile_count_word(const std::vector<Tile>& tiles) {
    int32_t highest = -1;
    const int end   = std::min<int>(static_cast<int>(tiles.size()), 4096);
    for (int t = 0; t < end; ++t) {
        // One side of 2 or more is enough, so the 1 by 2 tile counts and a single pixel does not.
        // Only the first 4096 tiles are looked at.
        if (tiles[t].image.width >= 2 || tiles[t].image.height >= 2) {
            highest = t;
        }
    }
    // The count is the highest such number plus 1, gaps included, and at least 1: an empty vector
    // gives 1, as does one with nothing but single pixels.
    return highest + 1 > 0 ? highest + 1 : 1;
}

std::vector<uint8_t> archive_file(const std::vector<Tile>& tiles, int first, int last,
                                  int32_t count_word) {
    ByteWriter out;
    // The range includes both ends and is not checked, so first and last must be valid indices of
    // tiles. The count word is taken as given and concerns the whole set, not this range.
    out.i32(1).i32(count_word).i32(first).i32(last);
    // All widths come first, then all heights, then all attributes, then the pixels, so the loops
    // cannot be merged into one pass per tile. Each size is cut to 16 bits and must not exceed
    // 32767.
    for (int t = first; t <= last; ++t) {
        out.i16(static_cast<int16_t>(tiles[t].image.width));
    }
    for (int t = first; t <= last; ++t) {
        out.i16(static_cast<int16_t>(tiles[t].image.height));
    }
    for (int t = first; t <= last; ++t) {
        out.u32(tiles[t].attribute);
    }
    for (int t = first; t <= last; ++t) {
        const Canvas& image = tiles[t].image;
        // Pixels go out column by column: a tile 2 wide and 3 high gives (0,0), (0,1), (0,2),
        // (1,0), (1,1), (1,2). Swapping the loops would write rows instead, with the same number
        // of bytes.
        for (int x = 0; x < image.width; ++x) {
            for (int y = 0; y < image.height; ++y) {
                out.u8(image.at(x, y));
            }
        }
    }
    return out.data;
}

} // namespace tessery::demo
