#include "demo_palette.h"

#include <set>
#include <stdexcept>
#include <tuple>

namespace tessery::demo {

namespace {

// The full colour of each ramp but the grey one, reached at shade 6.
constexpr Rgb666 k_ramp_hues[8] = {
    {63, 63, 63}, {63, 10, 8}, {63, 34, 20}, {63, 58, 8},
    {14, 58, 10}, {8, 52, 60}, {12, 20, 63}, {48, 14, 60},
};

constexpr int k_full_colour_shade = 6;

uint8_t highlight(uint8_t hue, int shade) {
    // Shades 0 to 5 mix the hue with white: 6/8 white at shade 0, 1/8 at 5.
    const int white_eighths = k_full_colour_shade - shade;
    return static_cast<uint8_t>((hue * 8 + (63 - hue) * white_eighths + 4) / 8);
}

uint8_t shadow(uint8_t hue, int shade) {
    // Shades 6 to 31 darken the hue evenly from all of it to a tenth of it,
    // so that the dark ends of the ramps stay apart from each other.
    const int brightness_in_250ths = 250 - 9 * (shade - k_full_colour_shade);
    return static_cast<uint8_t>((hue * brightness_in_250ths + 125) / 250);
}

} // namespace

Palette make_demo_palette() {
    Palette palette{};
    for (int shade = 0; shade < k_shades; ++shade) {
        // The grey ramp runs evenly from white (63) to black (0).
        const auto grey                     = static_cast<uint8_t>(63 - (63 * shade + 15) / 31);
        palette[ramp_colour(k_grey, shade)] = {grey, grey, grey};
    }
    for (int ramp = k_red; ramp <= k_purple; ++ramp) {
        const Rgb666 hue = k_ramp_hues[ramp];
        for (int shade = 0; shade < k_shades; ++shade) {
            auto component = [shade](uint8_t h) {
                return shade < k_full_colour_shade ? highlight(h, shade) : shadow(h, shade);
            };
            palette[ramp_colour(ramp, shade)] = {component(hue.red), component(hue.green),
                                                 component(hue.blue)};
        }
    }
    std::set<std::tuple<int, int, int>> seen;
    for (const Rgb666& entry : palette) {
        if (!seen.emplace(entry.red, entry.green, entry.blue).second) {
            throw std::logic_error("the demo palette repeats a colour");
        }
    }
    return palette;
}

ShadeTable compute_shade_table(const Palette& palette) {
    ShadeTable shades{};
    for (int row = 0; row < 32; ++row) {
        for (int c = 0; c < 256; ++c) {
            const int red     = palette[c].red * (31 - row) / 32;
            const int green   = palette[c].green * (31 - row) / 32;
            const int blue    = palette[c].blue * (31 - row) / 32;
            int best_distance = 32767;
            int best_index    = 255;
            for (int k = 0; k < 256; ++k) {
                const int dr       = red - palette[k].red;
                const int dg       = green - palette[k].green;
                const int db       = blue - palette[k].blue;
                const int distance = dr * dr + dg * dg + db * db;
                if (distance < best_distance) {
                    best_distance = distance;
                    best_index    = k;
                }
            }
            shades[row * 256 + c] = static_cast<uint8_t>(best_index);
        }
    }
    return shades;
}

std::vector<uint8_t> palette_file(const Palette& palette, const ShadeTable& shades) {
    std::vector<uint8_t> bytes;
    bytes.reserve(768 + shades.size());
    for (const Rgb666& entry : palette) {
        bytes.push_back(entry.red);
        bytes.push_back(entry.green);
        bytes.push_back(entry.blue);
    }
    bytes.insert(bytes.end(), shades.begin(), shades.end());
    return bytes;
}

} // namespace tessery::demo
