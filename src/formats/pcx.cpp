#include "formats/pcx.h"

#include "formats/pcx_blocks.h"
#include "formats/picture_decoding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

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

// Runs written straight into the picture while neither the data nor the
// picture can end within the next one; returns the pixels written. First
// whole blocks of 64 bytes, while the room left holds any block's pixels;
// then runs in batches of as many as surely fit (a run takes at most two
// bytes and gives at most 63 pixels), checking nothing within a batch. The
// first 16 pixels of a run are stored at once, whatever its length, and what
// comes next stores over those beyond it; the ones stored past the last run
// are cleared again at the end (every pixel from `out` on was still 0).
uint64_t decode_runs_in_room(std::span<const uint8_t> data, size_t& at, uint8_t* out,
                             uint64_t room) {
    uint64_t written = 0;
    while (room - written >= k_block_room && data.size() - at >= k_block_reach) {
        size_t taken = 0;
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
    std::memset(out + written, 0, static_cast<size_t>(std::min<uint64_t>(16, room - written)));
    return written;
}

// The pixels of the runs from `at` on, up to `wanted` of them or the end of
// the data (false then): whole blocks while a block's pixels leave some
// still wanted (every token in it then starts before the last one wanted is
// reached), then in batches as above, the last runs one by one.
bool count_runs(std::span<const uint8_t> data, size_t& at, uint64_t wanted, uint64_t& counted) {
    counted = 0;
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

} // namespace

std::optional<Picture> decode_pcx(std::span<const uint8_t> bytes) {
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
            canvas.advance(decode_runs_in_room(bytes, at, canvas.here(), room));
            continue;
        }
        // Below the surface the pixels are only counted.
        if (canvas.past_surface()) {
            uint64_t counted = 0;
            whole            = count_runs(bytes, at, canvas.left(), counted);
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
