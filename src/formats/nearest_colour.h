#pragma once

// The palette entry nearest to a colour, as the colour map and the PNG
// reader's truecolour match both find it: the smallest score
// 30 dr^2 + 59 dg^2 + 11 db^2 (red, green and blue weighted by brightness),
// the lowest index of that score.
//
// The green term alone is a lower bound of the score, so the entries are
// taken in order of their green component, outwards from the colour's
// green, and each direction stops once the green term alone scores more
// than the best entry so far. With SSE2 (every x86-64 processor has it)
// four entries are scored at once: a score and its entry's index make one
// key, score * 256 + index, so that the smallest key names the lowest index
// of the smallest score. With 6-bit palette components and colour
// components from -63 to 126 (a 6-bit colour moved by the brightness
// offset between two palettes) a difference is at most 126, a score at most
// 1,587,600 and a key within a signed 32-bit lane. Other palettes and
// colours go the scalar way, with the same answers.

#include <array>
#include <cstdint>

namespace tessery {

// A palette's entries in order of their green component, those of one green
// in index order, and where each green begins: the order in which both the
// nearest-colour search and the blended paste's search go outwards from a
// colour's green.
struct GreenOrder {
    // palette768: 256 entries of red, green, blue.
    explicit GreenOrder(const uint8_t* palette768);

    std::array<uint8_t, 256> entries{};
    // start[g]: the first position whose entry's green is at least g.
    std::array<int, 257> start{};
};

class NearestColour {
  public:
    // palette768: 256 entries of red, green, blue.
    explicit NearestColour(const uint8_t* palette768);

    // The nearest entry among those scoring less than `limit`; -1 when none
    // does.
    int nearest(int32_t r, int32_t g, int32_t b, int32_t limit) const;

  private:
    int nearest_one_by_one(int32_t r, int32_t g, int32_t b, int32_t limit) const;
    int nearest_four_at_once(int32_t r, int32_t g, int32_t b, int32_t limit) const;
    // Where the entries of green g and above begin in the green order.
    int first_at_least(int32_t g) const;

    const uint8_t* palette_;
    bool six_bit_ = false;
    GreenOrder order_;
    // The entries in green order, for the four at once: red and green as
    // the two 16-bit halves of a lane, blue alone in the low half, the
    // index, and the green.
    alignas(16) std::array<int32_t, 256> red_green_{};
    alignas(16) std::array<int32_t, 256> blue_{};
    alignas(16) std::array<int32_t, 256> index_{};
    std::array<int32_t, 256> green_{};
};

} // namespace tessery
