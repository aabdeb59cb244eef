#include "formats/pcx.h"

#include "formats/pcx_blocks.h"
#include "formats/picture_decoding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TESSERY_PCX_AVX2 1
#include <immintrin.h>
#endif

namespace tessery {

using picture_decoding::ByteReader;
using picture_decoding::le16;
using picture_decoding::PictureCanvas;

namespace {

constexpr size_t k_header_bytes = 128;
using pcx_encoding::k_longest_run;
using pcx_encoding::k_run_marker;
constexpr uint8_t k_palette_marker = 0x0C;

void put16(std::vector<uint8_t>& out, size_t offset, int value) {
    out[offset]     = static_cast<uint8_t>(value & 0xFF);
    out[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

} // namespace

namespace {

using pcx_blocks::k_block_bytes;

// A run of one pixel, the count byte the capture writes before each pixel of
// a colour from 0xC0 on.
constexpr uint8_t k_one_pixel_run = k_run_marker | 1;

// The most pixels a block gives: a single pixel, then 32 runs of 63 pixels,
// the last with its colour in the byte after the block.
constexpr uint64_t k_block_pixels = 1 + 32 * k_longest_run;
// A block's pixels are stored 16 at a time, so they reach up to 15 bytes past
// the last one; its bytes are loaded 16 at a time from any of its own, so up
// to 15 bytes past it, and a run's colour may be the byte after it.
constexpr uint64_t k_block_room = k_block_pixels + 16;
constexpr size_t k_block_reach  = k_block_bytes + 16;

// The pixels of a block are stored 16 at a time, the first 16 of a run or of
// the single pixels between two runs at once, whatever their number; the
// rare longer ones go on here. Up to 15 bytes past them are stored too.
[[gnu::noinline]] void copy_rest(uint8_t* to, const uint8_t* from, size_t count) {
    for (size_t i = 16; i < count; i += 16) {
        std::memcpy(to + i, from + i, 16);
    }
}

[[gnu::noinline]] void fill_rest(uint8_t* to, uint8_t colour, size_t count) {
    if (count > 16) {
        std::memset(to + 16, colour, count - 16);
    }
}

// The count bytes of a block that starts at a token, from its bytes of 0xC0
// and above.
uint64_t block_counts(uint64_t marked) {
    return marked & ~pcx_blocks::run_colours(marked);
}

// The bytes a block takes: 65 when its last byte is a count byte, whose
// colour is the byte after the block.
size_t block_taken(uint64_t counts) {
    return k_block_bytes + static_cast<size_t>(counts >> (k_block_bytes - 1));
}

// Whether the block is 32 runs of one pixel each, as the capture writes a
// picture of colours from 0xC0 on: its even bytes all 0xC1 (from the
// block's first token on, each of them is then a count byte and each odd
// byte its colour).
bool one_pixel_runs(const uint8_t* p) {
    return (pcx_blocks::bytes_equal(p, k_one_pixel_run) & pcx_blocks::k_even_bytes) ==
           pcx_blocks::k_even_bytes;
}

// The pixels of the block at p written from `out` on, up to 15 bytes past
// them stored too; returns how many, and the bytes taken. Between two runs
// the bytes are single pixels, copied as they stand.
uint64_t draw_block(const uint8_t* p, uint8_t* out, size_t& taken) {
    taken = k_block_bytes;
    // A capture of colours from 0xC0 on is all blocks of 32 one-pixel runs,
    // told apart before any mask is worked out; any other block pays one
    // comparison of its first byte for it.
    if (p[0] == k_one_pixel_run && one_pixel_runs(p)) {
        pcx_blocks::take_odd_bytes(p, out);
        return k_block_bytes / 2;
    }
    const uint64_t marked = pcx_blocks::marked_bytes(p);
    if (marked == 0) {
        std::memcpy(out, p, k_block_bytes);
        return k_block_bytes;
    }
    const uint64_t counts = block_counts(marked);
    uint8_t* to           = out;
    const uint8_t* from   = p;
    for (uint64_t rest = counts; rest != 0; rest &= rest - 1) {
        const uint8_t* run   = p + std::countr_zero(rest);
        const size_t single  = static_cast<size_t>(run - from);
        const size_t count   = run[0] & 0x3Fu;
        const uint8_t colour = run[1];
        std::memcpy(to, from, 16);
        std::memset(to + single, colour, 16);
        // The rest of a longer stretch of single pixels stores over the
        // first 16 of the run, which go again before the rest of the run.
        if ((single | count) > 16) {
            copy_rest(to, from, single);
            std::memset(to + single, colour, 16);
            fill_rest(to + single, colour, count);
        }
        to += single + count;
        from = run + 2;
    }
    const uint8_t* end = p + k_block_bytes;
    if (from < end) {
        std::memcpy(to, from, 16);
        copy_rest(to, from, static_cast<size_t>(end - from));
        to += end - from;
    }
    taken = block_taken(counts);
    return static_cast<uint64_t>(to - out);
}

// The pixels of the block at p, and the bytes it takes.
uint64_t count_block(const uint8_t* p, size_t& taken) {
    taken = k_block_bytes;
    if (one_pixel_runs(p)) {
        return k_block_bytes / 2;
    }
    const uint64_t marked = pcx_blocks::marked_bytes(p);
    if (marked == 0) {
        return k_block_bytes;
    }
    const uint64_t counts  = block_counts(marked);
    const uint64_t singles = ~marked & ~pcx_blocks::run_colours(marked);
    taken                  = block_taken(counts);
    return pcx_blocks::run_lengths(p, counts) + static_cast<uint64_t>(std::popcount(singles));
}

#if defined(TESSERY_PCX_AVX2)

// With AVX2 (and the bit instructions that come with it) up to 16 blocks
// are decoded together, in two passes. The first works out each block's
// masks from two 32-byte loads, copies its bytes with the runs of two pixels
// widened to their pixels and lists the offsets of the other runs' count
// bytes, for all the blocks in one list. The second goes through that list
// storing pixels, through all the blocks without stopping at each one's
// end; a stretch of single pixels goes on across blocks.
//
// A run of two pixels takes two bytes, so in the copy its count byte becomes
// its colour and the two bytes are its two pixels in place, copied with the
// single pixels around them: it is the commonest run, and this way no work
// is done for it one run at a time. That needs every 0xC2 of the block to be
// a count byte (else the block is copied as it is and all its runs listed).
// One in the block's last byte has its colour in the next block's first
// byte, which that block copies as it stands.
constexpr uint8_t k_pair_run    = k_run_marker | 2;
constexpr size_t k_chunk_blocks = 16;
constexpr size_t k_chunk_bytes  = k_chunk_blocks * k_block_bytes;
// What a chunk may write for each of its blocks: the block's pixels, and up
// to 63 bytes past the last run.
constexpr uint64_t k_chunk_room_per_block = k_block_pixels + 64;

struct Chunk {
    // The blocks' bytes, runs of two pixels widened, and the 33 after them:
    // the colour of a run that the last block ends with, and the 32 after
    // the chunk's bytes that the second pass's loads of 32 bytes may take.
    std::array<uint8_t, k_chunk_bytes + 33> bytes;
    // The offsets from the chunk's first byte of the other runs' count
    // bytes; 8 are stored for each block whatever its number of runs.
    std::array<uint16_t, k_chunk_blocks * 32 + 8> runs;
};

#define TESSERY_AVX2 [[gnu::target("avx2,bmi,bmi2,popcnt")]]

// The bytes of 0xC0 and above among the 64 from low and high.
TESSERY_AVX2 inline uint64_t marked_bytes_avx2(__m256i low, __m256i high) {
    // As in pcx_blocks::marked_bytes: bit 6 of each byte shifted to bit 7.
    const auto low_marked = static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_and_si256(low, _mm256_slli_epi16(low, 1))));
    const auto high_marked = static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_and_si256(high, _mm256_slli_epi16(high, 1))));
    return low_marked | static_cast<uint64_t>(high_marked) << 32;
}

// The count bytes of a block of 64 bytes held in low and high, where `carry`
// says its first byte is the colour of the run the bytes before it end with:
// that byte is then no token, whatever it holds, and the next starts after
// it. Both readings are worked out before the carry is looked at, so that
// only the choice between them waits on the block before.
TESSERY_AVX2 inline uint64_t carried_block_counts(__m256i low, __m256i high, uint64_t carry) {
    const uint64_t marked      = marked_bytes_avx2(low, high);
    const uint64_t from_first  = block_counts(marked);
    const uint64_t from_second = block_counts(marked & ~uint64_t{1});
    return carry != 0 ? from_second : from_first;
}

// The offsets of the set bits of `runs`, each plus `first`, from `to` on;
// returns how many. The first 8 are stored whatever their number (64 past
// `first` where no bit is left), so that the usual block, with fewer, takes
// no branch on it.
TESSERY_AVX2 inline uint32_t list_runs(uint64_t runs, size_t first, uint16_t* to) {
    const auto count = static_cast<uint32_t>(_mm_popcnt_u64(runs));
    uint64_t rest    = runs;
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        to[i] = static_cast<uint16_t>(first + _tzcnt_u64(rest));
        rest  = _blsr_u64(rest);
    }
    for (uint16_t* next = to + 8; rest != 0; rest = _blsr_u64(rest)) {
        *next++ = static_cast<uint16_t>(first + _tzcnt_u64(rest));
    }
    return count;
}

// The blocks from p on, at most `blocks` of them and none after the first
// that is 32 one-pixel runs (those are left to the caller), decoded into
// `out`, up to 63 bytes past the pixels stored too; returns how many pixels,
// and the bytes taken.
//
// The first pass takes the blocks 64 bytes apart, each from its own offset,
// so that where the next one starts never waits on this one's masks; what it
// passes on is one bit, whether its last byte is a count byte, whose colour
// is then the next block's first byte.
TESSERY_AVX2 uint64_t decode_chunk(const uint8_t* p, size_t blocks, Chunk& chunk, uint8_t* out,
                                   size_t& taken) {
    const __m256i pair = _mm256_set1_epi8(static_cast<char>(k_pair_run));
    uint64_t carry     = 0;
    uint32_t run_count = 0;
    size_t block       = 0;
    for (; block < blocks; ++block) {
        const size_t first   = block * k_block_bytes;
        const uint8_t* bytes = p + first;
        // Where the block's first token starts: after the colour of the
        // run the block before ends with.
        const uint8_t* token = bytes + carry;
        if (block > 0 && token[0] == k_one_pixel_run && one_pixel_runs(token)) {
            break;
        }
        const __m256i low      = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
        const __m256i high     = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
        const uint64_t counts  = carried_block_counts(low, high, carry);
        const __m256i low_two  = _mm256_cmpeq_epi8(low, pair);
        const __m256i high_two = _mm256_cmpeq_epi8(high, pair);
        const uint64_t pairs =
            static_cast<uint32_t>(_mm256_movemask_epi8(low_two)) |
            static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(high_two))) << 32;
        uint8_t* copy = chunk.bytes.data() + first;
        uint64_t runs = counts;
        if ((pairs & ~counts) == 0) {
            const __m256i low_next =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 1));
            const __m256i high_next =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 33));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy),
                                _mm256_blendv_epi8(low, low_next, low_two));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy + 32),
                                _mm256_blendv_epi8(high, high_next, high_two));
            runs &= ~pairs;
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy), low);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy + 32), high);
        }
        run_count += list_runs(runs, first, chunk.runs.data() + run_count);
        carry = counts >> (k_block_bytes - 1);
    }
    // The bytes after the last block, for the loads of 32 bytes below: its
    // first is the colour of a run the block ends with, and is a pixel
    // where that run was one of two pixels, widened.
    const size_t end = block * k_block_bytes;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(chunk.bytes.data() + end),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + end)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(chunk.bytes.data() + end + 1),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + end + 1)));
    const size_t at = end + carry;

    // Each run stores the first 16 single pixels before it and the first 16
    // of its own, the rest of a longer stretch or run going on 32 at a time.
    // Stores cost most here, and a branch the processor guesses wrong on
    // some runs costs less than more of them on every run.
    uint8_t* to          = out;
    size_t from          = 0;
    const uint8_t* bytes = chunk.bytes.data();
    for (uint32_t i = 0; i < run_count; ++i) {
        const size_t run         = chunk.runs[i];
        const size_t single      = run - from;
        const uint8_t count_byte = p[run];
        const size_t count       = count_byte & 0x3Fu;
        const __m256i colour     = _mm256_set1_epi8(static_cast<char>(p[run + 1]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from)));
        if (single > 16) {
            for (size_t j = 16; j < single; j += 32) {
                _mm256_storeu_si256(
                    reinterpret_cast<__m256i*>(to + j),
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + from + j)));
            }
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + single), _mm256_castsi256_si128(colour));
        // Both top bits of a count byte are set, so the byte as it stands
        // tells a run longer than 16: the compiler then keeps no second,
        // masked copy of the count for this test.
        if (count_byte > (k_run_marker | 16)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + single + 16), colour);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + single + 32), colour);
        }
        to += single + count;
        from = run + 2;
    }
    for (size_t j = from; j < at; j += 32) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + (j - from)),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + j)));
    }
    if (from < at) {
        to += at - from;
    }
    taken = at;
    return static_cast<uint64_t>(to - out);
}

// The sum of the low six bits of the 32 bytes at the set bits of `counts`, in
// four parts: each bit spread to a byte, 0xFF where it is set.
TESSERY_AVX2 inline __m256i run_lengths_avx2(__m256i bytes, uint32_t counts) {
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2,
                                            2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
    const __m256i bit    = _mm256_set1_epi64x(static_cast<int64_t>(0x8040201008040201u));
    const __m256i bits   = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(counts)), spread);
    const __m256i selected = _mm256_cmpeq_epi8(_mm256_and_si256(bits, bit), bit);
    return _mm256_sad_epu8(
        _mm256_and_si256(_mm256_and_si256(bytes, selected), _mm256_set1_epi8(0x3F)),
        _mm256_setzero_si256());
}

// The first loop of count_runs below with AVX2; returns the pixels counted.
// As in decode_chunk, the blocks are taken 64 bytes apart, so that where the
// next one starts never waits on this one's masks: a block whose first byte
// is the colour of the run the one before ends with starts its tokens at its
// second byte.
TESSERY_AVX2 uint64_t count_blocks_avx2(std::span<const uint8_t> data, size_t& at,
                                        uint64_t wanted) {
    uint64_t counted = 0;
    size_t block     = at;
    uint64_t carry   = 0;
    while (data.size() - block >= k_block_reach + carry) {
        const uint8_t* p      = data.data() + block;
        const __m256i low     = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i high    = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const uint64_t counts = carried_block_counts(low, high, carry);
        // Neither a count byte nor the colour after one.
        const uint64_t singles = ~(counts | counts << 1 | carry);
        const __m256i sums =
            _mm256_add_epi64(run_lengths_avx2(low, static_cast<uint32_t>(counts)),
                             run_lengths_avx2(high, static_cast<uint32_t>(counts >> 32)));
        const __m128i halves =
            _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        const uint64_t pixels = static_cast<uint64_t>(_mm_cvtsi128_si64(halves)) +
                                static_cast<uint64_t>(_mm_extract_epi64(halves, 1)) +
                                static_cast<uint64_t>(_mm_popcnt_u64(singles));
        if (pixels >= wanted - counted) {
            break;
        }
        counted += pixels;
        carry = counts >> (k_block_bytes - 1);
        block += k_block_bytes;
    }
    at = block + carry;
    return counted;
}

// Runs through the chunks while the room left and the data hold a whole
// one; returns the pixels written, up to 63 bytes past them stored too.
TESSERY_AVX2 uint64_t decode_chunks_in_room(std::span<const uint8_t> data, size_t& at, uint8_t* out,
                                            uint64_t room) {
    uint64_t written = 0;
    Chunk chunk{};
    // A chunk of n blocks takes at most 64 * n + 1 bytes, and the copy
    // after them reads up to 32 past those.
    while (data.size() - at >= k_block_bytes + 33 && room - written >= k_chunk_room_per_block) {
        const uint8_t* p = data.data() + at;
        // A capture of colours from 0xC0 on, as in draw_block.
        if (p[0] == k_one_pixel_run && one_pixel_runs(p)) {
            pcx_blocks::take_odd_bytes(p, out + written);
            written += k_block_bytes / 2;
            at += k_block_bytes;
            continue;
        }
        const uint64_t blocks =
            std::min<uint64_t>({k_chunk_blocks, (room - written) / k_chunk_room_per_block,
                                (data.size() - at - 33) / k_block_bytes});
        size_t taken = 0;
        written += decode_chunk(p, blocks, chunk, out + written, taken);
        at += taken;
    }
    return written;
}

#undef TESSERY_AVX2

// Asked while the program's statics are set up, which may come before the
// run-time library has looked at the processor: it is told to look first.
bool avx2_usable() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

const bool k_has_avx2 = avx2_usable();

#else

constexpr bool k_has_avx2 = false;

#endif

// Runs written straight into the picture while neither the data nor the
// picture can end within the next one; returns the pixels written. First
// chunks of blocks with AVX2, then whole blocks of 64 bytes, while the room
// left holds any block's pixels or, near its end, the block's own; then runs
// in batches of as many as surely fit (a run takes at most two bytes and
// gives at most 63 pixels), checking nothing within a batch. The first 16
// pixels of a run are stored at once, whatever its length, and what comes
// next stores over those beyond it; the ones stored past the last run are
// cleared again at the end (every pixel from `out` on was still 0).
uint64_t decode_runs_in_room(std::span<const uint8_t> data, size_t& at, uint8_t* out, uint64_t room,
                             [[maybe_unused]] bool avx2) {
    uint64_t written = 0;
#if defined(TESSERY_PCX_AVX2)
    if (avx2) {
        written = decode_chunks_in_room(data, at, out, room);
    }
#endif
    while (data.size() - at >= k_block_reach) {
        size_t taken = 0;
        if (room - written < k_block_room &&
            count_block(data.data() + at, taken) + 16 > room - written) {
            break;
        }
        written += draw_block(data.data() + at, out + written, taken);
        at += taken;
    }
    for (;;) {
        const uint64_t batch =
            std::min<uint64_t>((room - written) / k_longest_run, (data.size() - at) / 2);
        if (batch == 0) {
            break;
        }
        for (uint64_t i = 0; i < batch; ++i) {
            const uint8_t byte = data[at];
            if ((byte & k_run_marker) != k_run_marker) {
                out[written++] = byte;
                ++at;
                continue;
            }
            const uint8_t colour = data[at + 1];
            const int count      = byte & 0x3F;
            std::memset(out + written, colour, 16);
            if (count > 16) {
                std::memset(out + written + 16, colour, static_cast<size_t>(count - 16));
            }
            written += static_cast<uint64_t>(count);
            at += 2;
        }
    }
    std::memset(out + written, 0, static_cast<size_t>(std::min<uint64_t>(64, room - written)));
    return written;
}

// The pixels of the runs from `at` on, up to `wanted` of them or the end of
// the data (false then): whole blocks while a block's pixels leave some
// still wanted (every token in it then starts before the last one wanted is
// reached), then in batches as above, the last runs one by one.
bool count_runs(std::span<const uint8_t> data, size_t& at, uint64_t wanted, uint64_t& counted,
                [[maybe_unused]] bool avx2) {
    counted = 0;
#if defined(TESSERY_PCX_AVX2)
    if (avx2) {
        counted = count_blocks_avx2(data, at, wanted);
    }
#endif
    while (data.size() - at >= k_block_reach) {
        size_t taken          = 0;
        const uint64_t pixels = count_block(data.data() + at, taken);
        if (pixels >= wanted - counted) {
            break;
        }
        counted += pixels;
        at += taken;
    }
    for (;;) {
        const uint64_t batch =
            std::min<uint64_t>((wanted - counted) / k_longest_run, (data.size() - at) / 2);
        if (batch == 0) {
            break;
        }
        for (uint64_t i = 0; i < batch; ++i) {
            const uint8_t byte = data[at];
            const bool run     = (byte & k_run_marker) == k_run_marker;
            counted += run ? byte & 0x3Fu : 1u;
            at += run ? 2 : 1;
        }
    }
    while (counted < wanted) {
        if (at == data.size()) {
            return false;
        }
        const uint8_t byte = data[at++];
        if ((byte & k_run_marker) == k_run_marker) {
            if (at == data.size()) {
                return false;
            }
            ++at;
            counted += byte & 0x3F;
        } else {
            ++counted;
        }
    }
    return true;
}

// The picture in `bytes`, with the AVX2 passes or without.
std::optional<Picture> decode(std::span<const uint8_t> bytes, bool avx2) {
    if (bytes.size() < k_header_bytes) {
        return std::nullopt;
    }
    const uint8_t* header = bytes.data();
    Picture picture;
    PictureCanvas canvas(picture, le16(&header[12]), le16(&header[14]));
    // The runs, each a count byte and a colour or a single colour byte,
    // until the picture's pixels are all there or the file ends.
    size_t at  = k_header_bytes;
    bool whole = true;
    while (whole && !canvas.done()) {
        const uint64_t room = canvas.room();
        if (room >= k_longest_run && bytes.size() - at >= 2) {
            canvas.advance(decode_runs_in_room(bytes, at, canvas.here(), room, avx2));
            continue;
        }
        // Below the surface the pixels are only counted.
        if (canvas.past_surface()) {
            uint64_t counted = 0;
            whole            = count_runs(bytes, at, canvas.left(), counted, avx2);
            canvas.skip(counted);
            continue;
        }
        if (at == bytes.size()) {
            whole = false;
            break;
        }
        const uint8_t byte = bytes[at++];
        if ((byte & k_run_marker) == k_run_marker) {
            if (at == bytes.size()) {
                whole = false;
                break;
            }
            canvas.emit_run(bytes[at++], byte & 0x3F);
        } else {
            canvas.emit(byte);
        }
    }
    canvas.finish();
    if (!whole) {
        return picture;
    }

    ByteReader in(bytes.subspan(at));
    uint8_t marker;
    if (in.next(marker) && marker == k_palette_marker) {
        std::array<uint8_t, 768> rgb{};
        if (!in.read(rgb.data(), rgb.size())) {
            return picture;
        }
        picture_decoding::take_palette(picture, rgb.data(), 256);
    }
    picture.complete = true;
    return picture;
}

} // namespace

std::optional<Picture> decode_pcx(std::span<const uint8_t> bytes) {
    return decode(bytes, k_has_avx2);
}

namespace pcx_decoding {

std::optional<Picture> decode_without_avx2(std::span<const uint8_t> bytes) {
    return decode(bytes, false);
}

} // namespace pcx_decoding

namespace pcx_encoding {

std::vector<uint8_t> header(int width, int height) {
    std::vector<uint8_t> out(k_header_bytes, 0);
    out[0] = 0x0A; // ZSoft
    out[1] = 5;    // version 3.0: a 256-colour palette follows the image
    out[2] = 1;    // run-length encoded
    out[3] = 8;    // bits per pixel
    // The window runs from (0, 0) to (width - 1, height - 1); an empty tile
    // gives 0xFFFF. The picture size also goes into the two resolution
    // fields, where the PCX reader takes it from.
    put16(out, 8, width - 1);
    put16(out, 10, height - 1);
    put16(out, 12, width);
    put16(out, 14, height);
    // The 16-colour palette a 16-colour reader would fall back on: greys.
    for (int k = 0; k < 16; ++k) {
        out[16 + 3 * k] = out[17 + 3 * k] = out[18 + 3 * k] = static_cast<uint8_t>(8 * k);
    }
    out[65] = 1; // planes
    put16(out, 66, width);
    return out;
}

void append_palette(std::vector<uint8_t>& out, const Rgb666Palette& palette) {
    out.push_back(k_palette_marker);
    for (const Rgb666& entry : palette) {
        out.push_back(static_cast<uint8_t>(entry.r << 2));
        out.push_back(static_cast<uint8_t>(entry.g << 2));
        out.push_back(static_cast<uint8_t>(entry.b << 2));
    }
}

} // namespace pcx_encoding

} // namespace tessery
