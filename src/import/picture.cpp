#include "import/picture.h"

#include "formats/bmp.h"
#include "formats/gif.h"
#include "formats/pcx.h"
#include "formats/png.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tessery {

namespace {

// Groups of four pixels, one to each plane.
void deal_row(const uint8_t* __restrict row, int groups, uint8_t* __restrict plane0,
              uint8_t* __restrict plane1, uint8_t* __restrict plane2, uint8_t* __restrict plane3) {
    for (int i = 0; i < groups; ++i) {
        plane0[i] = row[4 * i];
        plane1[i] = row[4 * i + 1];
        plane2[i] = row[4 * i + 2];
        plane3[i] = row[4 * i + 3];
    }
}

// The same for 16 groups, which the compiler turns into a few whole-register
// loads, shuffles and stores.
[[gnu::always_inline]] inline void
deal_16_groups(const uint8_t* __restrict row, uint8_t* __restrict plane0,
               uint8_t* __restrict plane1, uint8_t* __restrict plane2, uint8_t* __restrict plane3) {
    for (int i = 0; i < 16; ++i) {
        plane0[i] = row[4 * i];
        plane1[i] = row[4 * i + 1];
        plane2[i] = row[4 * i + 2];
        plane3[i] = row[4 * i + 3];
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TESSERY_DEAL_AVX2 1

// The groups of a row of at least 16 with AVX2: 16 at a time, each 64 pixels
// sorted by two loads, two byte and two doubleword shuffles and two unpacks
// into 16 bytes for each plane; the last 16 of the row taken again where
// they overlap the ones before.
[[gnu::target("avx2")]] void deal_long_row_avx2(const uint8_t* row, int groups, uint8_t* plane0,
                                                uint8_t* plane1, uint8_t* plane2, uint8_t* plane3) {
    // Within each 16 pixels, the four of each plane side by side, then the
    // eight of each plane of 32 pixels.
    const __m256i by_plane = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,
                                              0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m256i by_plane_of_32 = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (int i = 0;; i += 16) {
        if (i + 16 > groups) {
            if (i == groups) {
                break;
            }
            i = groups - 16;
        }
        const __m256i first = _mm256_permutevar8x32_epi32(
            _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * i)),
                                by_plane),
            by_plane_of_32);
        const __m256i second = _mm256_permutevar8x32_epi32(
            _mm256_shuffle_epi8(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * i + 32)), by_plane),
            by_plane_of_32);
        // Planes 0 and 2, and planes 1 and 3, 16 bytes each.
        const __m256i even = _mm256_unpacklo_epi64(first, second);
        const __m256i odd  = _mm256_unpackhi_epi64(first, second);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(plane0 + i), _mm256_castsi256_si128(even));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(plane2 + i), _mm256_extracti128_si256(even, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(plane1 + i), _mm256_castsi256_si128(odd));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(plane3 + i), _mm256_extracti128_si256(odd, 1));
        if (i + 16 == groups) {
            break;
        }
    }
}

// Asked while the program's statics are set up, which may come before the
// run-time library has looked at the processor: it is told to look first.
bool avx2_usable() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

const bool k_has_avx2 = avx2_usable();
#else
constexpr bool k_has_avx2 = false;
#endif

// The letter after the last '.' of the file's own name (a '.' in a directory
// of its path does not count), upper-cased; 0 when there is none.
char extension_letter(std::string_view name) {
    size_t start = name.find_last_of("/\\");
    start        = start == std::string_view::npos ? 0 : start + 1;
    size_t dot   = name.rfind('.');
    if (dot == std::string_view::npos || dot < start || dot + 1 >= name.size()) {
        return 0;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(name[dot + 1])));
}

bool contains_without_case(std::string_view text, std::string_view part) {
    auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

// Whether the file's own name ends in ".png", in any case.
bool png_named(std::string_view name) {
    size_t start = name.find_last_of("/\\");
    start        = start == std::string_view::npos ? 0 : start + 1;
    size_t dot   = name.rfind('.');
    return dot != std::string_view::npos && dot >= start && name.size() - dot == 4 &&
           contains_without_case(name.substr(dot), ".png");
}

// A row's groups to the planes: 16 at a time when there are that many, the
// last 16 taken again where they overlap the ones before.
void deal_picture_row(const uint8_t* row, int groups, uint8_t* plane0, uint8_t* plane1,
                      uint8_t* plane2, uint8_t* plane3, [[maybe_unused]] bool avx2) {
    if (groups < 16) {
        deal_row(row, groups, plane0, plane1, plane2, plane3);
        return;
    }
#if defined(TESSERY_DEAL_AVX2)
    if (avx2) {
        deal_long_row_avx2(row, groups, plane0, plane1, plane2, plane3);
        return;
    }
#endif
    for (int i = 0; i + 16 <= groups; i += 16) {
        deal_16_groups(row + 4 * i, plane0 + i, plane1 + i, plane2 + i, plane3 + i);
    }
    if (groups % 16 != 0) {
        const int last = groups - 16;
        deal_16_groups(row + 4 * last, plane0 + last, plane1 + last, plane2 + last, plane3 + last);
    }
}

// The picture's shown part drawn at the surface's top-left and the rest of
// the surface cleared to colour 0: column x of the surface is byte x / 4 of
// plane x mod 4, so each row's pixels are dealt out to the four planes in
// turn.
void draw_on_surface(Vga& vga, const Picture& picture, bool avx2) {
    constexpr size_t k_row_bytes = k_surface_columns / 4;
    static_assert(k_row_bytes % 32 == 0);
    std::array<uint8_t*, 4> planes{};
    for (int p = 0; p < 4; ++p) {
        planes[p] = vga.plane(p);
    }
    const int width      = picture.shown_width;
    const int groups     = width / 4;
    const size_t covered = static_cast<size_t>(groups);
    // The rows below the picture are cleared whole, each plane's in one
    // call; in the picture's rows only the part right of its pixels is, so
    // that a plane byte is stored about once. That part goes 32 bytes at a
    // time back from the row's end, the last 32 reaching into the bytes the
    // row's pixels are then stored in.
    const size_t below = k_row_bytes * static_cast<size_t>(picture.shown_height);
    for (int p = 0; p < 4; ++p) {
        std::memset(planes[p] + below, 0, Vga::k_plane_bytes - below);
    }
    for (int y = 0; y < picture.shown_height; ++y) {
        const uint8_t* row = picture.pixels.data() + static_cast<size_t>(width) * y;
        const size_t start = k_row_bytes * static_cast<size_t>(y);
        for (int p = 0; p < 4; ++p) {
            for (size_t x = k_row_bytes; x > covered; x -= 32) {
                std::memset(planes[p] + start + x - 32, 0, 32);
            }
        }
        deal_picture_row(row, groups, planes[0] + start, planes[1] + start, planes[2] + start,
                         planes[3] + start, avx2);
        // The plane byte holding the last pixels when the width is not a
        // multiple of 4.
        for (int x = groups * 4; x < width; ++x) {
            planes[x % 4][start + covered] = row[x];
        }
    }
}

// The picture's own entries into the hardware palette; the entries after
// them keep what they held.
void write_hardware_palette(Vga& vga, const Picture& picture) {
    if (picture.defined_entries == 0) {
        return;
    }
    std::array<uint8_t, 768> dac{};
    vga.read_palette(dac.data());
    for (int k = 0; k < picture.defined_entries; ++k) {
        dac[3 * k]     = picture.palette[k].r;
        dac[3 * k + 1] = picture.palette[k].g;
        dac[3 * k + 2] = picture.palette[k].b;
    }
    vga.load_palette(dac.data());
}

} // namespace

std::optional<Picture> decode_picture(std::string_view name, std::span<const uint8_t> bytes,
                                      std::span<const uint8_t, 768> editor_palette) {
    // A file that begins with the PNG signature is a PNG whatever its name
    // says ("p" has always meant PCX), so the bytes are looked at before the
    // name. A ".png" without the signature is a damaged PNG, not a PCX.
    if (is_png(bytes)) {
        return decode_png(bytes, editor_palette);
    }
    if (png_named(name)) {
        return std::nullopt;
    }
    switch (extension_letter(name)) {
        case 'B':
            return decode_bmp(bytes);
        case 'P':
            return decode_pcx(bytes);
        case 'G':
            return decode_gif(bytes);
        default:
            return std::nullopt;
    }
}

bool show_picture(Editor& ed, std::optional<Picture> picture) {
    const bool decoded = picture.has_value();
    Picture& kept      = ed.import.picture;
    if (picture) {
        kept = std::move(*picture);
    } else {
        // Nothing decoded: an empty surface, and the size of the last
        // picture whose header was read.
        Picture empty;
        empty.width  = kept.width;
        empty.height = kept.height;
        kept         = std::move(empty);
    }
    draw_on_surface(ed.vga, kept, k_has_avx2);
    write_hardware_palette(ed.vga, kept);
    ed.vga.set_plane_mask(0x0F);

    ed.vga.read_palette(ed.import.picture_palette.data());
    ed.import.colour_map = ed.import.colour_map_memo.map(ed.palette.rgb, ed.import.picture_palette);
    // The pixels are the palette's own indices. The search above would give
    // each palette colour its lowest index, which already is the index a
    // pixel holds, but the identity says so outright and does not depend on
    // the hardware palette giving every entry back unchanged.
    if (kept.palette_indices) {
        for (int c = 0; c < 256; ++c) {
            ed.import.colour_map[static_cast<size_t>(c)] = static_cast<uint8_t>(c);
        }
    }
    return decoded;
}

bool load_picture(Editor& ed, std::string& name) {
    // Pictures are only read, so a write-protected picture loads like any
    // other.
    std::optional<std::vector<uint8_t>> bytes = ed.fs.read_file(name);
    if (!(bytes && is_png(*bytes)) && !png_named(name) && extension_letter(name) == 'G' &&
        !contains_without_case(name, ".gif")) {
        name += ".gif";
        bytes = ed.fs.read_file(name);
    }
    if (!bytes) {
        return show_picture(ed, std::nullopt);
    }
    return show_picture(ed, decode_picture(name, *bytes, ed.palette.rgb));
}

namespace picture_drawing {

void draw_without_avx2(Vga& vga, const Picture& picture) {
    draw_on_surface(vga, picture, false);
}

} // namespace picture_drawing

uint8_t surface_pixel(const Editor& ed, int x, int y) {
    return ed.import.picture.at(x, y);
}

} // namespace tessery
