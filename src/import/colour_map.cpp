// The map from a picture's colours to the palette's nearest entries.
//
// Each picture colour goes to the palette entry of the smallest score
// 30 dr^2 + 59 dg^2 + 11 db^2, the lowest such index, provided the score is
// below 65,536; otherwise to entry 0. The green term alone is a lower bound
// of the score, so the entries are taken in order of their green component,
// outwards from the colour's green, and each direction stops once the green
// term alone scores more than the best entry so far. A counting sort keeps
// the entries of one green in index order.
//
// With SSE2 (every x86-64 processor has it) four entries are scored at
// once. A score and its entry's index make one key, score * 256 + index, so
// that the smallest key names the lowest index of the smallest score. With
// 6-bit components, as palettes have, and the brightness offset between two
// such palettes, a difference is at most 126 and a score at most 1,587,600:
// its key fits a signed 32-bit lane. Components above 63 go the scalar way.

#include "import/picture.h"

#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessery {

namespace {

// The entries in order of their green component, those of one green in index
// order, and where each green's entries begin (start[g] is the first entry
// whose green is at least g; start[256] is 256).
struct GreenOrder {
    std::array<int, 257> start{};
    std::array<uint8_t, 256> entries{};

    explicit GreenOrder(const uint8_t* palette768) {
        for (int k = 0; k < 256; ++k) {
            ++start[palette768[3 * k + 1] + 1];
        }
        for (int g = 0; g < 256; ++g) {
            start[g + 1] += start[g];
        }
        std::array<int, 256> filled{};
        for (int k = 0; k < 256; ++k) {
            const int g                     = palette768[3 * k + 1];
            entries[start[g] + filled[g]++] = static_cast<uint8_t>(k);
        }
    }

    // Where the entries of green g and above begin.
    int first_at_least(int32_t g) const { return start[std::clamp(g, 0, 256)]; }
};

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

constexpr int32_t k_no_match = 65536;

void map_one_by_one(const uint8_t* palette768, const uint8_t* picture_palette768,
                    const GreenOrder& order, int32_t offset, uint8_t* map256) {
    for (int c = 0; c < 255; ++c) {
        const int32_t r       = picture_palette768[3 * c] + offset;
        const int32_t g       = picture_palette768[3 * c + 1] + offset;
        const int32_t b       = picture_palette768[3 * c + 2] + offset;
        int32_t best_distance = k_no_match;
        int best_index        = -1;
        // Whether entry k scores at most the best so far; false once even
        // its green term scores more, which holds for every entry further
        // out in the same direction.
        auto try_entry = [&](int k) {
            const int32_t dg    = g - palette768[3 * k + 1];
            const int32_t green = 59 * dg * dg;
            if (green > best_distance) {
                return false;
            }
            const int32_t dr = r - palette768[3 * k];
            const int32_t db = b - palette768[3 * k + 2];
            const int32_t d  = 30 * dr * dr + green + 11 * db * db;
            if (d < best_distance || (d == best_distance && k < best_index)) {
                best_distance = d;
                best_index    = k;
            }
            return true;
        };
        const int middle = order.first_at_least(g);
        for (int i = middle; i < 256 && try_entry(order.entries[i]); ++i) {
        }
        for (int i = middle - 1; i >= 0 && try_entry(order.entries[i]); --i) {
        }
        map256[c] = static_cast<uint8_t>(best_index < 0 ? 0 : best_index);
    }
}

#if defined(__SSE2__)

// The smaller of each pair of lanes (SSE2 has no 32-bit minimum).
__m128i smaller(__m128i a, __m128i b) {
    const __m128i a_greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(a_greater, b), _mm_andnot_si128(a_greater, a));
}

// The smallest of the four lanes.
int32_t smallest(__m128i keys) {
    keys = smaller(keys, _mm_shuffle_epi32(keys, _MM_SHUFFLE(1, 0, 3, 2)));
    keys = smaller(keys, _mm_shuffle_epi32(keys, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(keys);
}

void map_four_at_once(const uint8_t* palette768, const uint8_t* picture_palette768,
                      const GreenOrder& order, int32_t offset, uint8_t* map256) {
    // The entries in green order, four to a group: red and green as the two
    // 16-bit halves of a lane, blue alone in the low half, the index, and
    // the green of each for the bounds.
    alignas(16) std::array<int32_t, 256> red_green{};
    alignas(16) std::array<int32_t, 256> blue{};
    alignas(16) std::array<int32_t, 256> index{};
    std::array<int32_t, 256> green{};
    for (int i = 0; i < 256; ++i) {
        const int k  = order.entries[static_cast<size_t>(i)];
        red_green[i] = palette768[3 * k] | palette768[3 * k + 1] << 16;
        blue[i]      = palette768[3 * k + 2];
        index[i]     = k;
        green[i]     = palette768[3 * k + 1];
    }
    const __m128i red_green_weights = _mm_set1_epi32(30 | 59 << 16);
    const __m128i blue_weight       = _mm_set1_epi32(11);
    const __m128i no_match          = _mm_set1_epi32(k_no_match << 8);

    for (int c = 0; c < 255; ++c) {
        const int32_t r                = picture_palette768[3 * c] + offset;
        const int32_t g                = picture_palette768[3 * c + 1] + offset;
        const int32_t b                = picture_palette768[3 * c + 2] + offset;
        const __m128i colour_red_green = _mm_set1_epi32(static_cast<int32_t>(
            (static_cast<uint32_t>(r) & 0xFFFFu) | static_cast<uint32_t>(g) << 16));
        const __m128i colour_blue      = _mm_set1_epi32(static_cast<int32_t>(b & 0xFFFF));
        __m128i best                   = no_match;
        auto score_group               = [&](int group) {
            const size_t i   = 4 * static_cast<size_t>(group);
            const __m128i rg = _mm_sub_epi16(
                              colour_red_green, _mm_load_si128(reinterpret_cast<const __m128i*>(&red_green[i])));
            const __m128i bl = _mm_sub_epi16(
                              colour_blue, _mm_load_si128(reinterpret_cast<const __m128i*>(&blue[i])));
            const __m128i score =
                _mm_add_epi32(_mm_madd_epi16(rg, _mm_mullo_epi16(rg, red_green_weights)),
                                            _mm_madd_epi16(bl, _mm_mullo_epi16(bl, blue_weight)));
            const __m128i keys =
                _mm_add_epi32(_mm_slli_epi32(score, 8),
                                            _mm_load_si128(reinterpret_cast<const __m128i*>(&index[i])));
            best = smaller(best, keys);
        };
        // Whether an entry of this green may still score at most the best
        // key so far.
        auto within_reach = [&](int32_t entry_green) {
            const int32_t dg = g - entry_green;
            return (59 * dg * dg) << 8 <= smallest(best);
        };
        // The group holding the first entry of the colour's green or above
        // is scored whole; each group above it starts at a green no lower,
        // and each group below ends at a lower one.
        const int middle = order.first_at_least(g) / 4;
        if (middle < 64) {
            score_group(middle);
        }
        for (int group = middle + 1; group < 64 && within_reach(green[4 * group]); ++group) {
            score_group(group);
        }
        for (int group = middle - 1; group >= 0 && within_reach(green[4 * group + 3]); --group) {
            score_group(group);
        }
        const int32_t key = smallest(best);
        map256[c]         = static_cast<uint8_t>(key >> 8 >= k_no_match ? 0 : key & 0xFF);
    }
}

#endif

} // namespace

void compute_colour_map(const uint8_t* palette768, const uint8_t* picture_palette768,
                        uint8_t* map256) {
    const GreenOrder order(palette768);
    const int32_t offset = brightness_offset(palette768, picture_palette768);
#if defined(__SSE2__)
    uint8_t largest = 0;
    for (int i = 0; i < 768; ++i) {
        largest = std::max({largest, palette768[i], picture_palette768[i]});
    }
    if (largest <= 63) {
        map_four_at_once(palette768, picture_palette768, order, offset, map256);
    } else {
        map_one_by_one(palette768, picture_palette768, order, offset, map256);
    }
#else
    map_one_by_one(palette768, picture_palette768, order, offset, map256);
#endif
    map256[255] = 255;
}

} // namespace tessery
