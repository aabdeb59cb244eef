#pragma once

// Picture files built byte by byte from the published layouts, for the
// decoder tests and the picture loading tests: BMP headers and rows, PCX
// headers, runs and palettes, and GIF files with a plain LZW encoder. Values
// differ from pixel to pixel and entry to entry so that faults show.

#include "formats/picture.h"
#include "support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace picture_files {

using test::Bytes;

using Palette = std::array<uint8_t, 768>;

// An 8-bit file palette whose components differ in their top six bits, so
// that a missing shift, a swapped component or an entry read at the wrong
// offset shows.
inline Palette file_palette(int seed) {
    Palette p{};
    for (int k = 0; k < 256; ++k) {
        p[3 * k]     = static_cast<uint8_t>(k + seed);
        p[3 * k + 1] = static_cast<uint8_t>(255 - k);
        p[3 * k + 2] = static_cast<uint8_t>(k * 7 + 3 + seed);
    }
    return p;
}

inline Palette shifted_down(const Palette& p) {
    Palette out{};
    for (int i = 0; i < 768; ++i) {
        out[i] = p[i] >> 2;
    }
    return out;
}

inline int bmp_pixel(int x, int y) {
    return (x * 7 + y * 11 + (x >> 5)) & 0xFF;
}

inline std::vector<uint8_t> bmp_rows(const std::function<int(int, int)>& pixel, int rows = 200) {
    Bytes b;
    for (int i = 0; i < rows; ++i) {
        for (int x = 0; x < 320; ++x) {
            b.u8(static_cast<uint8_t>(pixel(x, 199 - i)));
        }
    }
    return b.data;
}

// File header, 40-byte information header, 1024-byte palette (blue, green,
// red, reserved).
inline Bytes bmp_info_header(const Palette& rgb, int32_t width = 320, int32_t height = 200) {
    Bytes b;
    b.text("BM").u32(54 + 1024 + 64000).u16(0).u16(0).u32(54 + 1024);
    b.u32(40).i32(width).i32(height).u16(1).u16(8).u32(0).u32(64000).i32(2835).i32(2835);
    b.u32(256).u32(0);
    for (int k = 0; k < 256; ++k) {
        b.u8(rgb[3 * k + 2]).u8(rgb[3 * k + 1]).u8(rgb[3 * k]).u8(0xEE);
    }
    return b;
}

// File header, 12-byte core header, 768-byte palette (blue, green, red).
// `size_field` is the file size as the file header states it.
inline Bytes bmp_core_header(const Palette& rgb, uint32_t size_field, uint32_t header_length = 12) {
    Bytes b;
    b.text("BM").u32(size_field).u16(0).u16(0).u32(26 + 768);
    b.u32(header_length).u16(320).u16(200).u16(1).u16(8);
    for (int k = 0; k < 256; ++k) {
        b.u8(rgb[3 * k + 2]).u8(rgb[3 * k + 1]).u8(rgb[3 * k]);
    }
    return b;
}

// A 128-byte header with the size in the two resolution fields and a
// window that may say something else.
inline Bytes pcx_header(uint16_t width, uint16_t height, uint16_t xmax, uint16_t ymax) {
    Bytes b;
    b.u8(0x0A).u8(5).u8(1).u8(8).u16(0).u16(0).u16(xmax).u16(ymax).u16(width).u16(height);
    b.repeat(0, 48).u8(0).u8(1).u16(width).u16(1).repeat(0, 58);
    return b;
}

inline Bytes& pcx_palette(Bytes& b, const Palette& rgb) {
    b.u8(0x0C);
    for (uint8_t v : rgb) {
        b.u8(v);
    }
    return b;
}

// Runs of up to 63 over the whole pixel stream, ignoring rows; single
// bytes below 0xC0 are written alone.
inline std::vector<uint8_t> pcx_runs_across_rows(const std::vector<uint8_t>& stream) {
    Bytes b;
    size_t i = 0;
    while (i < stream.size()) {
        size_t n = 1;
        while (i + n < stream.size() && stream[i + n] == stream[i] && n < 63) {
            ++n;
        }
        if (n > 1 || stream[i] >= 0xC0) {
            b.u8(static_cast<uint8_t>(0xC0 + n));
        }
        b.u8(stream[i]);
        i += n;
    }
    return b.data;
}

// LZW codes packed least significant bit first.
class CodePacker {
  public:
    void put(int code, int width) {
        bits_ |= static_cast<uint32_t>(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            bytes.push_back(static_cast<uint8_t>(bits_ & 0xFF));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    std::vector<uint8_t> finish() {
        if (count_ > 0) {
            bytes.push_back(static_cast<uint8_t>(bits_ & 0xFF));
        }
        count_ = 0;
        return bytes;
    }
    std::vector<uint8_t> bytes;

  private:
    uint32_t bits_ = 0;
    int count_     = 0;
};

inline std::vector<uint8_t> pack(const std::vector<std::pair<int, int>>& codes) {
    CodePacker p;
    for (auto [code, width] : codes) {
        p.put(code, width);
    }
    return p.finish();
}

struct Encoded {
    std::vector<uint8_t> bytes;
    bool table_filled = false;
};

// A plain GIF LZW encoder: a clear code first, the width grown when the
// next entry would not fit, an end code last. When the table is full it
// sends a clear code, or (clear_when_full false) goes on at width 12
// without adding entries.
inline Encoded lzw_encode(const std::vector<uint8_t>& pixels, int root_bits, bool clear_when_full) {
    const int clear = 1 << root_bits;
    const int end   = clear + 1;
    std::map<std::pair<int, int>, int> table;
    int next  = clear + 2;
    int width = root_bits + 1;
    Encoded result;
    CodePacker out;
    auto put = [&](int code) {
        out.put(code, width);
        if (next >= (1 << width) && width < 12) {
            ++width;
        }
    };
    out.put(clear, width);
    int prefix = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        int pixel = pixels[i];
        auto it   = table.find({prefix, pixel});
        if (it != table.end()) {
            prefix = it->second;
            continue;
        }
        put(prefix);
        if (next < 4096) {
            table[{prefix, pixel}] = next++;
        } else {
            result.table_filled = true;
            if (clear_when_full) {
                out.put(clear, width);
                table.clear();
                next  = clear + 2;
                width = root_bits + 1;
            }
        }
        prefix = pixel;
    }
    put(prefix);
    out.put(end, width);
    result.bytes = out.finish();
    return result;
}

inline std::vector<uint8_t> sub_blocks(const std::vector<uint8_t>& data, size_t block = 255) {
    Bytes b;
    for (size_t i = 0; i < data.size(); i += block) {
        size_t n = std::min(block, data.size() - i);
        b.u8(static_cast<uint8_t>(n));
        b.data.insert(b.data.end(), data.begin() + i, data.begin() + i + n);
    }
    b.u8(0);
    return b.data;
}

inline int table_size_bits(size_t entries) {
    int bits = 0;
    while ((2u << bits) < entries) {
        ++bits;
    }
    return bits;
}

struct Gif {
    uint16_t width  = 0;
    uint16_t height = 0;
    std::vector<uint8_t> global; // red, green, blue per entry; none when empty
    std::vector<uint8_t> local;
    bool interlace = false;
    uint8_t aspect = 0;
    std::vector<std::vector<uint8_t>> extensions;
    int min_code_size = 8;
    std::vector<uint8_t> data; // the packed codes
    size_t block = 255;

    std::vector<uint8_t> bytes() const {
        Bytes b;
        b.text("GIF89a").u16(width).u16(height);
        b.u8(global.empty() ? 0 : static_cast<uint8_t>(0xF0 | table_size_bits(global.size() / 3)));
        b.u8(0).u8(aspect).append(global);
        for (const auto& e : extensions) {
            b.append(e);
        }
        b.u8(0x2C).u16(3).u16(4).u16(width).u16(height);
        uint8_t packed = interlace ? 0x40 : 0;
        if (!local.empty()) {
            packed |= static_cast<uint8_t>(0x80 | table_size_bits(local.size() / 3));
        }
        b.u8(packed).append(local).u8(static_cast<uint8_t>(min_code_size));
        b.append(sub_blocks(data, block)).u8(0x3B);
        return b.data;
    }
};

inline std::vector<uint8_t> gif_table(int entries, int seed) {
    std::vector<uint8_t> t;
    for (int k = 0; k < entries; ++k) {
        t.push_back(static_cast<uint8_t>(k * 16 + seed));
        t.push_back(static_cast<uint8_t>(250 - k * 9 - seed));
        t.push_back(static_cast<uint8_t>(k * 40 + 3 * seed));
    }
    return t;
}

inline std::vector<uint8_t> comment_extension() {
    return Bytes().u8(0x21).u8(0xFE).u8(2).text("hi").u8(0).data;
}
inline std::vector<uint8_t> graphic_control_extension() {
    return Bytes().u8(0x21).u8(0xF9).u8(4).u8(1).u16(10).u8(0xFF).u8(0).data;
}

// A picture of distinct neighbours.
inline std::vector<uint8_t> gif_pixels(int width, int height, int colours) {
    std::vector<uint8_t> p;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            p.push_back(static_cast<uint8_t>((x * 3 + y * 5 + x * y) % colours));
        }
    }
    return p;
}

inline std::function<int(int, int)> picture_at(const std::vector<uint8_t>& pixels, int width,
                                               int height) {
    return [=](int x, int y) { return x < width && y < height ? pixels[y * width + x] : 0; };
}

// The 768 bytes of the entries a decoder took from the file (the others 0).
inline Palette defined_palette(const tessery::Picture& picture) {
    Palette out{};
    for (int k = 0; k < picture.defined_entries; ++k) {
        out[3 * k]     = picture.palette[k].r;
        out[3 * k + 1] = picture.palette[k].g;
        out[3 * k + 2] = picture.palette[k].b;
    }
    return out;
}

// A file's colour table as a decoder should take it: each component shifted
// right by 2, the entries after it 0.
inline Palette table_shifted_down(const std::vector<uint8_t>& rgb) {
    Palette out{};
    for (size_t i = 0; i < rgb.size(); ++i) {
        out[i] = rgb[i] >> 2;
    }
    return out;
}

// Every pixel of the surface as the picture shows it is `expected`; the
// shown part holds exactly its pixels and fits the surface.
// The picture's size as its header gives it, and the part the surface shows.
inline void expect_size(const tessery::Picture& p, int width, int height, int shown_width,
                        int shown_height) {
    EXPECT_EQ(p.width, width);
    EXPECT_EQ(p.height, height);
    EXPECT_EQ(p.shown_width, shown_width);
    EXPECT_EQ(p.shown_height, shown_height);
}

inline void expect_pixels(const tessery::Picture& picture,
                          const std::function<int(int, int)>& expected) {
    ASSERT_LE(picture.shown_width, tessery::k_surface_columns);
    ASSERT_LE(picture.shown_height, tessery::k_surface_rows);
    ASSERT_EQ(picture.pixels.size(),
              static_cast<size_t>(picture.shown_width) * static_cast<size_t>(picture.shown_height));
    for (int y = 0; y < tessery::k_surface_rows; ++y) {
        for (int x = 0; x < tessery::k_surface_columns; ++x) {
            if (picture.at(x, y) != expected(x, y)) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(picture.at(x, y))
                              << ", expected " << expected(x, y);
                return;
            }
        }
    }
}

// GIF files that the decoder refuses, each with what is wrong with it: the
// codec's tests and the picture loading's share them.
struct RefusedFile {
    const char* what;
    std::function<std::vector<uint8_t>()> bytes;
};

inline std::vector<RefusedFile> refused_gifs() {
    auto pixels = gif_pixels(4, 4, 4);
    auto good   = [=] {
        Gif g;
        g.width         = 4;
        g.height        = 4;
        g.global        = gif_table(4, 0);
        g.min_code_size = 2;
        g.data          = lzw_encode(pixels, 2, true).bytes;
        return g;
    };
    return {
        {"not GIF",
         [=] {
             auto b = good().bytes();
             b[0]   = 'J';
             return b;
         }},
        {"aspect byte set",
         [=] {
             auto g   = good();
             g.aspect = 49;
             return g.bytes();
         }},
        {"minimum code size 0",
         [=] {
             auto g          = good();
             g.min_code_size = 0;
             return g.bytes();
         }},
        {"minimum code size 9",
         [=] {
             auto g          = good();
             g.min_code_size = 9;
             return g.bytes();
         }},
        {"minimum code size 12",
         [=] {
             auto g          = good();
             g.min_code_size = 12;
             return g.bytes();
         }},
        {"trailer before any image",
         [=] {
             auto g       = good();
             g.extensions = {comment_extension(), {0x3B}};
             return g.bytes();
         }},
        {"ends in an extension",
         [=] {
             auto b = good().bytes();
             b.resize(13 + 12);
             return Bytes().append(b).u8(0x21).u8(0xFE).u8(9).text("abc").data;
         }},
        {"ends in the screen descriptor",
         [=] {
             auto b = good().bytes();
             b.resize(12);
             return b;
         }},
        {"ends in the global table",
         [=] {
             auto b = good().bytes();
             b.resize(13 + 11);
             return b;
         }},
        {"ends in the image descriptor",
         [=] {
             auto b = good().bytes();
             b.resize(13 + 12 + 1 + 8);
             return b;
         }},
        {"ends in the local table",
         [=] {
             auto g  = good();
             g.local = gif_table(4, 1);
             auto b  = g.bytes();
             b.resize(13 + 12 + 10 + 11);
             return b;
         }},
        {"ends before the minimum code size",
         [=] {
             auto b = good().bytes();
             b.resize(13 + 12 + 10);
             return b;
         }},
    };
}

} // namespace picture_files
