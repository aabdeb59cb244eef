#pragma once

// PCX run data taken 64 bytes at a time.
//
// A byte with both top bits set (0xC0 and above) is the count byte of a run
// and the byte after it is the run's colour, whatever that byte holds; any
// other byte is a single pixel. Which part a byte plays depends on every byte
// before it, so a byte-by-byte reader must go one token after another. Within
// a block that starts where a token starts, the parts follow from the block's
// bytes alone, as bits of a 64-bit mask: the byte after one below 0xC0 always
// starts a token (that byte was a single pixel or a colour), and a stretch of
// bytes of 0xC0 and above that starts a token alternates count, colour,
// count, colour. A stretch of odd length therefore ends with a count, whose
// colour is the byte after the stretch.
//
// With SSE2 (every x86-64 processor has it) 16 bytes are compared at once;
// elsewhere the same masks are built byte by byte, by the plain versions
// below, which are built everywhere so that the tests can hold the two
// against each other.

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessery::pcx_blocks {

constexpr size_t k_block_bytes = 64;

// Bit i of a block's masks stands for byte i; these are the bits of the even
// and odd bytes.
constexpr uint64_t k_even_bytes = 0x5555555555555555u;
constexpr uint64_t k_odd_bytes  = 0xAAAAAAAAAAAAAAAAu;

// The four below, a byte at a time.
namespace plain {

inline uint64_t marked_bytes(const uint8_t* p) {
    uint64_t mask = 0;
    for (size_t i = 0; i < k_block_bytes; ++i) {
        mask |= static_cast<uint64_t>((p[i] & 0xC0) == 0xC0) << i;
    }
    return mask;
}

inline uint64_t bytes_equal(const uint8_t* p, uint8_t value) {
    uint64_t mask = 0;
    for (size_t i = 0; i < k_block_bytes; ++i) {
        mask |= static_cast<uint64_t>(p[i] == value) << i;
    }
    return mask;
}

inline void take_odd_bytes(const uint8_t* p, uint8_t* out) {
    for (size_t i = 0; i < k_block_bytes / 2; ++i) {
        out[i] = p[2 * i + 1];
    }
}

inline uint32_t run_lengths(const uint8_t* p, uint64_t counts) {
    uint32_t sum = 0;
    for (size_t i = 0; i < k_block_bytes; ++i) {
        sum += (counts >> i & 1) != 0 ? p[i] & 0x3Fu : 0u;
    }
    return sum;
}

} // namespace plain

// Bit i set where p[i] has both top bits set, for the 64 bytes from p.
inline uint64_t marked_bytes(const uint8_t* p) {
#if defined(__SSE2__)
    uint64_t mask = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
        // Shifting each 16-bit lane left by one brings bit 6 of both its
        // bytes to bit 7, where the byte mask looks.
        const __m128i both = _mm_and_si128(bytes, _mm_slli_epi16(bytes, 1));
        mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(both)) & 0xFFFFu)
                << (16 * part);
    }
    return mask;
#else
    return plain::marked_bytes(p);
#endif
}

// Bit i set where p[i] is `value`, for the 64 bytes from p.
inline uint64_t bytes_equal(const uint8_t* p, uint8_t value) {
#if defined(__SSE2__)
    uint64_t mask       = 0;
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(value));
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
        mask |=
            static_cast<uint64_t>(
                static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted))) & 0xFFFFu)
            << (16 * part);
    }
    return mask;
#else
    return plain::bytes_equal(p, value);
#endif
}

// The colour bytes of a block that starts at a token, from the mask of its
// bytes of 0xC0 and above; the count bytes are then `marked & ~colours` and
// the single pixels the bytes in neither mask. A run whose count is the last
// byte has its colour in the next block, outside the mask.
//
// Take a stretch of marked bytes from s to e. Setting the odd bits in the
// mask shifted up by one and subtracting the mask leaves bits s to e clear
// when s is odd (no borrow), and all set when s is even (the borrow from
// bit s runs through the stretch and stops at bit e + 1, which the shifted
// stretch holds); bit e + 1 is then set when s is odd and clear when s is
// even. Flipping the odd bits leaves, within the stretch, the bits of s's
// parity: the counts. Flipping the marked bits then leaves the other bits of
// the stretch, the colours between its counts, and bit e + 1 exactly when
// the stretch is of odd length, the colour of its last count. Away from the
// stretches the odd bits were flipped twice and the result is clear.
constexpr uint64_t run_colours(uint64_t marked) {
    const uint64_t counts_by_parity = (((marked << 1) | k_odd_bytes) - marked) ^ k_odd_bytes;
    return counts_by_parity ^ marked;
}

// The 32 bytes at odd offsets of the 64 from p, in order, to out.
inline void take_odd_bytes(const uint8_t* p, uint8_t* out) {
#if defined(__SSE2__)
    for (int part = 0; part < 2; ++part) {
        const __m128i low  = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32 * part));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32 * part + 16));
        // Each odd byte is the top half of a 16-bit lane: shifted down, the
        // lanes pack into bytes without saturating.
        const __m128i odd = _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * part), odd);
    }
#else
    plain::take_odd_bytes(p, out);
#endif
}

// The sum of the low six bits of the bytes at the set bits of `counts`: the
// pixels of the runs whose count bytes these are.
inline uint32_t run_lengths(const uint8_t* p, uint64_t counts) {
#if defined(__SSE2__)
    // Each 16 bits of the mask are spread to a byte each, 0xFF where the bit
    // is set: the low byte of the mask to the first 8 bytes, the high byte to
    // the last 8, each then tested against its own bit.
    const __m128i bit = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m128i low_six = _mm_set1_epi8(0x3F);
    __m128i sums          = _mm_setzero_si128();
    for (int part = 0; part < 4; ++part) {
        __m128i spread = _mm_cvtsi32_si128(static_cast<int>((counts >> (16 * part)) & 0xFFFFu));
        spread         = _mm_unpacklo_epi8(spread, spread);
        spread         = _mm_unpacklo_epi16(spread, spread);
        spread         = _mm_unpacklo_epi32(spread, spread);
        const __m128i selected = _mm_cmpeq_epi8(_mm_and_si128(spread, bit), bit);
        const __m128i bytes    = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
        const __m128i lengths  = _mm_and_si128(_mm_and_si128(bytes, selected), low_six);
        sums                   = _mm_add_epi64(sums, _mm_sad_epu8(lengths, _mm_setzero_si128()));
    }
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sums) +
                                 _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
#else
    return plain::run_lengths(p, counts);
#endif
}

} // namespace tessery::pcx_blocks
