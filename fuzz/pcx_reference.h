#pragma once

// The PCX decoder at its plainest: one byte after another, each pixel n of
// the stream at column n mod width of row n / width, the surface's part kept,
// the last run going on past the last row, then the palette. The decoder's
// block and chunk paths are held against it by the tests and the fuzz
// harness.

#include "formats/picture.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

inline std::optional<tessery::Picture> pcx_token_by_token(std::span<const uint8_t> bytes) {
    if (bytes.size() < 128) {
        return std::nullopt;
    }
    tessery::Picture p;
    p.width                = bytes[12] | bytes[13] << 8;
    p.height               = bytes[14] | bytes[15] << 8;
    p.shown_width          = std::min(p.width, tessery::k_surface_columns);
    p.shown_height         = p.shown_width == 0 ? 0 : std::min(p.height, tessery::k_surface_rows);
    const auto width       = static_cast<uint64_t>(p.width);
    const uint64_t total   = width * static_cast<uint64_t>(p.height);
    const auto shown_width = static_cast<uint64_t>(p.shown_width);
    p.pixels.assign(p.shown_width * static_cast<size_t>(tessery::k_surface_rows), 0);
    uint64_t n = 0;
    size_t at  = 128;
    auto put   = [&](uint8_t colour) {
        if (n % width < shown_width && n / width < tessery::k_surface_rows) {
            p.pixels[static_cast<size_t>(n / width * shown_width + n % width)] = colour;
        }
        ++n;
    };
    bool whole = true;
    while (n < total) {
        if (at == bytes.size()) {
            whole = false;
            break;
        }
        const uint8_t byte = bytes[at++];
        if ((byte & 0xC0) != 0xC0) {
            put(byte);
            continue;
        }
        if (at == bytes.size()) {
            whole = false;
            break;
        }
        const uint8_t colour = bytes[at++];
        for (int i = 0; i < (byte & 0x3F); ++i) {
            put(colour);
        }
    }
    // A run that spills past the last row shows in the rows it reaches.
    if (p.shown_width > 0) {
        const uint64_t rows = std::min<uint64_t>((n + width - 1) / width, tessery::k_surface_rows);
        p.shown_height      = std::max(p.shown_height, static_cast<int>(rows));
    }
    p.pixels.resize(p.shown_width * static_cast<size_t>(p.shown_height));
    if (!whole) {
        return p;
    }
    if (at < bytes.size() && bytes[at] == 0x0C) {
        if (bytes.size() - at - 1 < 768) {
            return p;
        }
        for (int k = 0; k < 256; ++k) {
            p.palette[k] = {static_cast<uint8_t>(bytes[at + 1 + 3 * k] >> 2),
                            static_cast<uint8_t>(bytes[at + 2 + 3 * k] >> 2),
                            static_cast<uint8_t>(bytes[at + 3 + 3 * k] >> 2)};
        }
        p.defined_entries = 256;
    }
    p.complete = true;
    return p;
}

// Whether two pictures are the same in everything a decoder gives.
inline bool same_picture(const tessery::Picture& a, const tessery::Picture& b) {
    return a.width == b.width && a.height == b.height && a.shown_width == b.shown_width &&
           a.shown_height == b.shown_height && a.pixels == b.pixels &&
           a.defined_entries == b.defined_entries && a.complete == b.complete &&
           std::equal(a.palette.begin(), a.palette.begin() + a.defined_entries, b.palette.begin());
}
