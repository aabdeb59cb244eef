#include "import/picture.h"

#include "formats/bmp.h"
#include "formats/gif.h"
#include "formats/pcx.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

namespace tessery {

namespace {

bool contains_without_case(std::string_view text, std::string_view part) {
    auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

// The whole surface cleared to colour 0 and the picture's shown part drawn
// at its top-left, a plane at a time: column x of the surface is in plane
// x mod 4.
void draw_on_surface(Vga& vga, const Picture& picture) {
    for (int p = 0; p < 4; ++p) {
        uint8_t* plane = vga.plane(p);
        std::fill_n(plane, Vga::k_plane_bytes, uint8_t{0});
        for (int y = 0; y < picture.shown_height; ++y) {
            const uint8_t* row =
                picture.pixels.data() + static_cast<size_t>(picture.shown_width) * y;
            uint8_t* out = plane + static_cast<size_t>(k_surface_columns / 4) * y;
            for (int x = p; x < picture.shown_width; x += 4) {
                out[x >> 2] = row[x];
            }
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

PictureKind picture_kind(std::string_view name) {
    size_t start = name.find_last_of("/\\");
    start        = start == std::string_view::npos ? 0 : start + 1;
    size_t dot   = name.rfind('.');
    if (dot == std::string_view::npos || dot < start || dot + 1 >= name.size()) {
        return PictureKind::none;
    }
    switch (std::toupper(static_cast<unsigned char>(name[dot + 1]))) {
        case 'B':
            return PictureKind::bmp;
        case 'P':
            return PictureKind::pcx;
        case 'G':
            return PictureKind::gif;
        default:
            return PictureKind::none;
    }
}

std::optional<Picture> decode_picture(std::string_view name, std::span<const uint8_t> bytes) {
    switch (picture_kind(name)) {
        case PictureKind::bmp:
            return decode_bmp(bytes);
        case PictureKind::pcx:
            return decode_pcx(bytes);
        case PictureKind::gif:
            return decode_gif(bytes);
        case PictureKind::none:
            break;
    }
    return std::nullopt;
}

bool show_picture(Editor& ed, std::optional<Picture> picture) {
    Picture& kept = ed.import.picture;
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
    draw_on_surface(ed.vga, kept);
    write_hardware_palette(ed.vga, kept);
    ed.vga.set_plane_mask(0x0F);

    ed.vga.read_palette(ed.import.picture_palette.data());
    compute_colour_map(ed.palette.rgb.data(), ed.import.picture_palette.data(),
                       ed.import.colour_map.data());
    return picture.has_value();
}

bool load_picture(Editor& ed, std::string& name) {
    const PictureKind kind = picture_kind(name);
    if (kind == PictureKind::none) {
        return show_picture(ed, std::nullopt);
    }
    if (kind == PictureKind::gif && !contains_without_case(name, ".gif")) {
        name += ".gif";
    }
    // Pictures are only read, so a write-protected picture loads like any
    // other.
    std::optional<std::vector<uint8_t>> bytes = ed.fs.read_file(name);
    if (!bytes) {
        return show_picture(ed, std::nullopt);
    }
    return show_picture(ed, decode_picture(name, *bytes));
}

void compute_colour_map(const uint8_t* palette768, const uint8_t* picture_palette768,
                        uint8_t* map256) {
    // The mean difference in brightness per component, so that a picture
    // drawn lighter or darker than the palette still finds its colours.
    int32_t palette_sum = 0;
    int32_t picture_sum = 0;
    for (int i = 0; i < 768; ++i) {
        palette_sum += palette768[i];
        picture_sum += picture_palette768[i];
    }
    const int32_t offset = (palette_sum - picture_sum) / 768;

    for (int c = 0; c < 256; ++c) {
        const int32_t r       = picture_palette768[3 * c] + offset;
        const int32_t g       = picture_palette768[3 * c + 1] + offset;
        const int32_t b       = picture_palette768[3 * c + 2] + offset;
        int32_t best_distance = 65536;
        int best_index        = 0;
        for (int k = 0; k < 256; ++k) {
            const int32_t dr = r - palette768[3 * k];
            const int32_t dg = g - palette768[3 * k + 1];
            const int32_t db = b - palette768[3 * k + 2];
            const int32_t d  = 30 * dr * dr + 59 * dg * dg + 11 * db * db;
            if (d < best_distance) {
                best_distance = d;
                best_index    = k;
            }
        }
        map256[c] = static_cast<uint8_t>(best_index);
    }
    map256[255] = 255;
}

uint8_t surface_pixel(const Editor& ed, int x, int y) {
    return ed.import.picture.at(x, y);
}

} // namespace tessery
