#include "formats/nearest_colour.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessery {

namespace {

// The components the four at once take: the range of a difference between
// 6-bit components moved by an offset of up to 63 either way.
constexpr int32_t k_lowest_component  = -63;
constexpr int32_t k_highest_component = 126;
// Above every score of such components, so that it starts every search as a
// key that any entry beats.
constexpr int32_t k_above_every_score = 1 << 22;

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

#endif

} // namespace

GreenOrder::GreenOrder(const uint8_t* palette768) {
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

NearestColour::NearestColour(const uint8_t* palette768)
    : palette_(palette768), order_(palette768) {
    six_bit_ = std::all_of(palette768, palette768 + 768, [](uint8_t v) { return v <= 63; });
    for (int i = 0; i < 256; ++i) {
        const int k   = order_.entries[static_cast<size_t>(i)];
        red_green_[i] = palette768[3 * k] | palette768[3 * k + 1] << 16;
        blue_[i]      = palette768[3 * k + 2];
        index_[i]     = k;
        green_[i]     = palette768[3 * k + 1];
    }
}

int NearestColour::first_at_least(int32_t g) const {
    return order_.start[static_cast<size_t>(std::clamp(g, 0, 256))];
}

int NearestColour::nearest(int32_t r, int32_t g, int32_t b, int32_t limit) const {
#if defined(__SSE2__)
    auto in_range = [](int32_t v) { return v >= k_lowest_component && v <= k_highest_component; };
    if (six_bit_ && in_range(r) && in_range(g) && in_range(b)) {
        return nearest_four_at_once(r, g, b, limit);
    }
#endif
    return nearest_one_by_one(r, g, b, limit);
}

int NearestColour::nearest_one_by_one(int32_t r, int32_t g, int32_t b, int32_t limit) const {
    int64_t best_distance = limit;
    int best_index        = -1;
    // Whether entry k scores at most the best so far; false once even its
    // green term scores more, which holds for every entry further out in
    // the same direction.
    auto try_entry = [&](int k) {
        const int64_t dg    = g - palette_[3 * k + 1];
        const int64_t green = 59 * dg * dg;
        if (green > best_distance) {
            return false;
        }
        const int64_t dr = r - palette_[3 * k];
        const int64_t db = b - palette_[3 * k + 2];
        const int64_t d  = 30 * dr * dr + green + 11 * db * db;
        if (d < best_distance || (d == best_distance && best_index >= 0 && k < best_index)) {
            best_distance = d;
            best_index    = k;
        }
        return true;
    };
    const int middle = first_at_least(g);
    for (int i = middle; i < 256 && try_entry(order_.entries[static_cast<size_t>(i)]); ++i) {
    }
    for (int i = middle - 1; i >= 0 && try_entry(order_.entries[static_cast<size_t>(i)]); --i) {
    }
    return best_index;
}

int NearestColour::nearest_four_at_once(int32_t r, int32_t g, int32_t b, int32_t limit) const {
#if defined(__SSE2__)
    const __m128i red_green_weights = _mm_set1_epi32(30 | 59 << 16);
    const __m128i blue_weight       = _mm_set1_epi32(11);
    const int32_t cut               = std::min(limit, k_above_every_score);
    const __m128i colour_red_green  = _mm_set1_epi32(static_cast<int32_t>(
        (static_cast<uint32_t>(r) & 0xFFFFu) | static_cast<uint32_t>(g) << 16));
    const __m128i colour_blue       = _mm_set1_epi32(b & 0xFFFF);
    __m128i best                    = _mm_set1_epi32(std::max(cut, 0) << 8);
    auto score_group                = [&](int group) {
        const size_t i   = 4 * static_cast<size_t>(group);
        const __m128i rg = _mm_sub_epi16(
                           colour_red_green, _mm_load_si128(reinterpret_cast<const __m128i*>(&red_green_[i])));
        const __m128i bl =
            _mm_sub_epi16(colour_blue, _mm_load_si128(reinterpret_cast<const __m128i*>(&blue_[i])));
        const __m128i score =
            _mm_add_epi32(_mm_madd_epi16(rg, _mm_mullo_epi16(rg, red_green_weights)),
                                         _mm_madd_epi16(bl, _mm_mullo_epi16(bl, blue_weight)));
        const __m128i keys = _mm_add_epi32(
                           _mm_slli_epi32(score, 8), _mm_load_si128(reinterpret_cast<const __m128i*>(&index_[i])));
        best = smaller(best, keys);
    };
    // Whether an entry of this green may still score at most the best key
    // so far.
    auto within_reach = [&](int32_t entry_green) {
        const int32_t dg = g - entry_green;
        return (59 * dg * dg) << 8 <= smallest(best);
    };
    // The group holding the first entry of the colour's green or above is
    // scored whole; each group above it starts at a green no lower, and each
    // group below ends at a lower one.
    const int middle = first_at_least(g) / 4;
    if (middle < 64) {
        score_group(middle);
    }
    for (int group = middle + 1; group < 64 && within_reach(green_[4 * group]); ++group) {
        score_group(group);
    }
    for (int group = middle - 1; group >= 0 && within_reach(green_[4 * group + 3]); --group) {
        score_group(group);
    }
    const int32_t key = smallest(best);
    return key >> 8 >= cut ? -1 : key & 0xFF;
#else
    return nearest_one_by_one(r, g, b, limit);
#endif
}

} // namespace tessery
