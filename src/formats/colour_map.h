#pragma once

// The map from a picture's colours to the nearest entries of the editor's
// palette, and a memo of the last one computed.

#include <array>
#include <cstdint>
#include <span>

namespace tessery {

// Fills map256: entry c is the index of the palette entry nearest to picture
// colour c (weighted 30, 59, 11 for red, green and blue) after the picture's
// colours are moved by the difference in mean brightness of the two
// palettes; entry 255 is always 255. Both palettes are 768 bytes of 6-bit
// red, green, blue.
void compute_colour_map(const uint8_t* palette768, const uint8_t* picture_palette768,
                        uint8_t* map256);

// The colour map of the last two palettes it was asked for. The editor's
// palette seldom changes and an artist's pictures mostly share one palette,
// so most loads find their map here instead of searching the palette 255
// times.
class ColourMapMemo {
  public:
    const std::array<uint8_t, 256>& map(std::span<const uint8_t, 768> palette,
                                        std::span<const uint8_t, 768> picture_palette);

  private:
    bool known_ = false;
    std::array<uint8_t, 768> palette_{};
    std::array<uint8_t, 768> picture_palette_{};
    std::array<uint8_t, 256> map_{};
};

} // namespace tessery
