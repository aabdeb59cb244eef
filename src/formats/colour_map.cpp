// The map from a picture's colours to the palette's nearest entries.

#include "formats/colour_map.h"

#include "formats/nearest_colour.h"

#include <algorithm>
#include <cstdint>

namespace tessery {

namespace {

// A picture colour goes to no entry scoring this or more.
constexpr int32_t k_no_match = 65536;

// The mean difference in brightness per component, so that a picture drawn
// lighter or darker than the palette still finds its colours.
int32_t brightness_offset(const uint8_t* palette768, const uint8_t* picture_palette768) {
    int32_t palette_sum = 0;
    int32_t picture_sum = 0;
    for (int i = 0; i < 768; ++i) {
        palette_sum += palette768[i];
        picture_sum += picture_palette768[i];
    }
    return (palette_sum - picture_sum) / 768;
}

} // namespace

void compute_colour_map(const uint8_t* palette768, const uint8_t* picture_palette768,
                        uint8_t* map256) {
    // Each picture colour, moved by the offset, goes to the nearest palette
    // entry scoring below 65,536; otherwise to entry 0.
    const NearestColour palette(palette768);
    const int32_t offset = brightness_offset(palette768, picture_palette768);
    for (int c = 0; c < 255; ++c) {
        const int entry = palette.nearest(picture_palette768[3 * c] + offset,
                                          picture_palette768[3 * c + 1] + offset,
                                          picture_palette768[3 * c + 2] + offset, k_no_match);
        map256[c]       = static_cast<uint8_t>(entry < 0 ? 0 : entry);
    }
    map256[255] = 255;
}

const std::array<uint8_t, 256>& ColourMapMemo::map(std::span<const uint8_t, 768> palette,
                                                   std::span<const uint8_t, 768> picture_palette) {
    if (!known_ || !std::equal(palette.begin(), palette.end(), palette_.begin()) ||
        !std::equal(picture_palette.begin(), picture_palette.end(), picture_palette_.begin())) {
        std::copy(palette.begin(), palette.end(), palette_.begin());
        std::copy(picture_palette.begin(), picture_palette.end(), picture_palette_.begin());
        compute_colour_map(palette_.data(), picture_palette_.data(), map_.data());
        known_ = true;
    }
    return map_;
}

} // namespace tessery
