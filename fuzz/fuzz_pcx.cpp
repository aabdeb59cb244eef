// Feeds arbitrary bytes to the PCX decoder. Each input is decoded on its own;
// the picture it gives is checked to hold exactly its shown part, within
// the surface, so that a decoder that miscounts its pixels shows, and its
// pixels against a reading of the runs one token after another, so that the
// decoder's bulk paths show wherever they part from it.

#include "formats/pcx.h"
#include "picture_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The picture's pixels as the runs give them one by one, each pixel n of the
// stream at column n mod width of row n / width, those of the surface kept;
// the last run may go on past the last row. And whether the pixels were all
// there.
struct Reading {
    std::vector<uint8_t> surface; // shown width by all the surface's rows
    bool whole = true;
};

Reading read_token_by_token(const uint8_t* data, size_t size, int shown_width) {
    const uint64_t width  = static_cast<uint64_t>(data[12] | data[13] << 8);
    const uint64_t height = static_cast<uint64_t>(data[14] | data[15] << 8);
    const uint64_t total  = width * height;
    Reading reading;
    reading.surface.assign(static_cast<size_t>(shown_width) * tessery::k_surface_rows, 0);
    auto put = [&](uint64_t n, uint8_t colour) {
        const uint64_t x = n % width;
        const uint64_t y = n / width;
        if (x < static_cast<uint64_t>(shown_width) && y < tessery::k_surface_rows) {
            reading.surface[static_cast<size_t>(y * static_cast<uint64_t>(shown_width) + x)] =
                colour;
        }
    };
    uint64_t n = 0;
    size_t at  = 128;
    while (n < total) {
        if (at == size) {
            reading.whole = false;
            break;
        }
        const uint8_t byte = data[at++];
        if ((byte & 0xC0) != 0xC0) {
            put(n++, byte);
            continue;
        }
        if (at == size) {
            reading.whole = false;
            break;
        }
        const uint8_t colour = data[at++];
        for (int i = 0; i < (byte & 0x3F); ++i) {
            put(n++, colour);
        }
    }
    return reading;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto picture = tessery::decode_pcx({data, size});
    if (!picture) {
        return 0;
    }
    if (!picture_holds_together(*picture)) {
        std::abort();
    }
    const Reading reading = read_token_by_token(data, size, picture->shown_width);
    const size_t shown    = picture->pixels.size();
    if (!std::equal(picture->pixels.begin(), picture->pixels.end(), reading.surface.begin()) ||
        std::any_of(reading.surface.begin() + static_cast<std::ptrdiff_t>(shown),
                    reading.surface.end(), [](uint8_t colour) { return colour != 0; })) {
        std::abort();
    }
    // A picture whose pixels ran out is never complete.
    if (!reading.whole && picture->complete) {
        std::abort();
    }
    return 0;
}
