#include "formats/png.h"

#include "formats/nearest_colour.h"
#include "formats/picture_decoding.h"
#include "model/edit_buffer.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <limits>
#include <vector>

namespace tessery {

namespace {

constexpr std::array<uint8_t, 8> k_png_signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// libpng's own default limit on each side, set here so that it does not
// depend on how the library was built. Rows past the surface are still
// decoded (an interlaced picture spreads every row over the whole file), so
// the limit bounds the work a file can ask for.
constexpr png_uint_32 k_largest_side = 1'000'000;

// Pixels with less alpha than this are transparent; they become colour 255,
// which the colour map keeps as 255.
constexpr int k_least_opaque_alpha = 128;

enum class PngKind { indexed, grey, truecolour };

// What decode_png shares with libpng's callbacks. libpng reports an error
// by longjmp out of the function that set the jump, which would skip any
// destructor on the way, so this is plain data: the buffers it points to
// are owned by decode_png, which never sets a jump itself.
struct PngRead {
    // The file, read front to back.
    const uint8_t* bytes = nullptr;
    size_t size          = 0;
    size_t position      = 0;

    PngKind kind    = PngKind::indexed;
    bool interlaced = false;
    // The shown part of the picture: shown_width * shown_height pixels.
    uint8_t* pixels  = nullptr;
    int shown_width  = 0;
    int shown_height = 0;
    // The alpha of each palette entry, from a tRNS chunk; 255 for entries
    // it does not list.
    std::array<uint8_t, 256> entry_alpha{};
    // Truecolour pictures: the editor's palette, and the entry nearest to
    // each 6-bit colour (red << 12 | green << 6 | blue) once it is known,
    // -1 before.
    const NearestColour* editor_palette = nullptr;
    int16_t* nearest                    = nullptr;
    // Rows libpng has delivered, in all passes; those below the surface are
    // counted but not kept.
    uint32_t rows_delivered = 0;
};

void read_bytes(png_structp png, png_bytep out, size_t count) {
    auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
    if (read->size - read->position < count) {
        png_error(png, "the file ends");
    }
    std::memcpy(out, read->bytes + read->position, count);
    read->position += count;
}

[[noreturn]] void on_error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// Warnings are about ancillary chunks that are skipped; the picture is
// unaffected.
void on_warning(png_structp, png_const_charp) {}

// The colour number of one pixel of 8-bit samples: an index, a grey level
// or red, green and blue, each with alpha when the row has it.
uint8_t colour_number(PngRead& read, const uint8_t* sample, int channels) {
    const bool has_alpha = channels == 2 || channels == 4;
    if (has_alpha && sample[channels - 1] < k_least_opaque_alpha) {
        return k_transparent;
    }
    switch (read.kind) {
        case PngKind::indexed:
            return read.entry_alpha[sample[0]] < k_least_opaque_alpha ? k_transparent : sample[0];
        case PngKind::grey:
            return sample[0];
        case PngKind::truecolour:
            break;
    }
    // Each component shifted right by 2, as every reader's palette is.
    const int r    = sample[0] >> 2;
    const int g    = sample[1] >> 2;
    const int b    = sample[2] >> 2;
    int16_t& entry = read.nearest[r << 12 | g << 6 | b];
    if (entry < 0) {
        entry = static_cast<int16_t>(
            read.editor_palette->nearest(r, g, b, std::numeric_limits<int32_t>::max()));
    }
    return static_cast<uint8_t>(entry);
}

// libpng calls this for every row once its transformations are done and
// before it checks anything that follows the row in the file, so a row is
// kept even when the damage comes right after it. An interlaced picture's
// rows arrive pass by pass, each holding that pass's pixels of one row.
void place_row(png_structp png, png_row_infop row, png_bytep data) {
    auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
    ++read->rows_delivered;
    // Every sample is 8 bits wide after the transformations set up; a row
    // in any other form is not placed rather than misread.
    if (row->bit_depth != 8 || row->channels < 1 || row->channels > 4) {
        return;
    }
    const int pass          = png_get_current_pass_number(png);
    const png_uint_32 index = png_get_current_row_number(png);
    const png_uint_32 y     = read->interlaced ? PNG_ROW_FROM_PASS_ROW(index, pass) : index;
    if (y >= static_cast<png_uint_32>(read->shown_height)) {
        return;
    }
    uint8_t* out       = read->pixels + static_cast<size_t>(read->shown_width) * y;
    const int channels = row->channels;
    for (png_uint_32 i = 0; i < row->width; ++i) {
        const png_uint_32 x = read->interlaced ? PNG_COL_FROM_PASS_COL(i, pass) : i;
        if (x >= static_cast<png_uint_32>(read->shown_width)) {
            break;
        }
        out[x] = colour_number(*read, data + static_cast<size_t>(channels) * i, channels);
    }
}

// Reads the chunks up to the image data and sets libpng up to deliver 8-bit
// samples: indices one to a byte, grey levels widened to 8 bits, 16-bit
// samples narrowed with rounding, and a tRNS chunk of a grey or truecolour
// picture made into an alpha channel. False when libpng reported an error.
// Nothing here may need a destructor (see PngRead).
bool start_reading(png_structp png, png_infop info, PngRead* read) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_info(png, info);
    const int colour_type = png_get_color_type(png, info);
    const int depth       = png_get_bit_depth(png, info);
    const bool has_trns   = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        read->kind = PngKind::indexed;
        if (depth < 8) {
            png_set_packing(png);
        }
        png_bytep alpha = nullptr;
        int count       = 0;
        if (has_trns && png_get_tRNS(png, info, &alpha, &count, nullptr) != 0 && alpha) {
            std::copy_n(alpha, std::clamp(count, 0, 256), read->entry_alpha.begin());
        }
        // Indices beyond the PLTE chunk are kept: their colours are the
        // hardware palette's, as for entries any picture leaves undefined.
        png_set_check_for_invalid_index(png, 0);
    } else {
        const bool grey = (colour_type & PNG_COLOR_MASK_COLOR) == 0;
        read->kind      = grey ? PngKind::grey : PngKind::truecolour;
        if (grey && depth < 8) {
            png_set_expand_gray_1_2_4_to_8(png);
        }
        if (has_trns) {
            png_set_tRNS_to_alpha(png);
        }
    }
    if (depth == 16) {
        png_set_scale_16(png);
    }
    png_set_read_user_transform_fn(png, place_row);
    png_read_update_info(png, info);
    return true;
}

// Reads `count` rows, or those before the first error libpng reports.
// place_row keeps them; nothing here may need a destructor (see PngRead).
void read_rows(png_structp png, uint32_t count) {
    if (setjmp(png_jmpbuf(png))) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        png_read_row(png, nullptr, nullptr);
    }
}

// The rows libpng must deliver before the surface's part of the picture is
// whole. Without interlacing these are the first 256 rows. With it, every
// row of the first six passes (each spreads over the whole picture) and the
// rows of the seventh that lie on the surface; libpng skips passes that
// hold no pixel.
uint32_t rows_to_read(png_uint_32 width, png_uint_32 height, bool interlaced) {
    if (!interlaced) {
        return std::min<png_uint_32>(height, k_surface_rows);
    }
    uint32_t rows = 0;
    for (int pass = 0; pass < 7; ++pass) {
        png_uint_32 in_pass = PNG_PASS_ROWS(height, pass);
        if (PNG_PASS_COLS(width, pass) == 0 || in_pass == 0) {
            continue;
        }
        if (pass == 6) {
            in_pass = std::min<png_uint_32>(in_pass, PNG_PASS_ROWS(k_surface_rows, pass));
        }
        rows += in_pass;
    }
    return rows;
}

// Whether the header chunk was read and taken: libpng stores its values
// before it checks them, so after an error they count only when they are
// values it accepts.
bool header_taken(png_structp png, png_infop info) {
    const png_uint_32 width  = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || width > k_largest_side || height > k_largest_side ||
        png_get_interlace_type(png, info) > PNG_INTERLACE_ADAM7 ||
        png_get_compression_type(png, info) != PNG_COMPRESSION_TYPE_BASE ||
        png_get_filter_type(png, info) != PNG_FILTER_TYPE_BASE) {
        return false;
    }
    const int depth = png_get_bit_depth(png, info);
    switch (png_get_color_type(png, info)) {
        case PNG_COLOR_TYPE_GRAY:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case PNG_COLOR_TYPE_PALETTE:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case PNG_COLOR_TYPE_RGB:
        case PNG_COLOR_TYPE_GRAY_ALPHA:
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return depth == 8 || depth == 16;
        default:
            return false;
    }
}

// The picture's palette: the PLTE chunk's entries, a ramp of 256 greys, or
// the editor's palette itself.
void take_png_palette(Picture& picture, png_structp png, png_infop info,
                      std::span<const uint8_t, 768> editor_palette) {
    switch (png_get_color_type(png, info)) {
        case PNG_COLOR_TYPE_PALETTE: {
            png_colorp entries = nullptr;
            int count          = 0;
            if (png_get_PLTE(png, info, &entries, &count) != 0 && entries) {
                std::array<uint8_t, 768> rgb{};
                count = std::clamp(count, 0, 256);
                for (int k = 0; k < count; ++k) {
                    rgb[3 * k]     = entries[k].red;
                    rgb[3 * k + 1] = entries[k].green;
                    rgb[3 * k + 2] = entries[k].blue;
                }
                picture_decoding::take_palette(picture, rgb.data(), count);
            }
            break;
        }
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            for (int k = 0; k < 256; ++k) {
                const auto level   = static_cast<uint8_t>(k >> 2);
                picture.palette[k] = Rgb666{level, level, level};
            }
            picture.defined_entries = 256;
            break;
        default:
            for (int k = 0; k < 256; ++k) {
                picture.palette[k] = Rgb666{editor_palette[3 * k], editor_palette[3 * k + 1],
                                            editor_palette[3 * k + 2]};
            }
            picture.defined_entries = 256;
            picture.palette_indices = true;
            break;
    }
}

struct PngStructs {
    png_structp png = nullptr;
    png_infop info  = nullptr;
    ~PngStructs() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

} // namespace

bool is_png(std::span<const uint8_t> bytes) {
    return bytes.size() >= k_png_signature.size() &&
           std::equal(k_png_signature.begin(), k_png_signature.end(), bytes.begin());
}

std::optional<Picture> decode_png(std::span<const uint8_t> bytes,
                                  std::span<const uint8_t, 768> editor_palette) {
    if (!is_png(bytes)) {
        return std::nullopt;
    }
    PngStructs structs;
    structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    if (!structs.png) {
        return std::nullopt;
    }
    structs.info = png_create_info_struct(structs.png);
    if (!structs.info) {
        return std::nullopt;
    }
    png_structp png = structs.png;
    png_infop info  = structs.info;

    const NearestColour editor_colours(editor_palette.data());
    PngRead read;
    read.bytes = bytes.data();
    read.size  = bytes.size();
    read.entry_alpha.fill(255);
    read.editor_palette = &editor_colours;
    png_set_read_fn(png, &read, read_bytes);
    png_set_user_limits(png, k_largest_side, k_largest_side);

    const bool started = start_reading(png, info, &read);
    if (!started && !header_taken(png, info)) {
        return std::nullopt;
    }
    const png_uint_32 width  = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    Picture picture;
    picture.width        = static_cast<int32_t>(width);
    picture.height       = static_cast<int32_t>(height);
    picture.shown_width  = static_cast<int>(std::min<png_uint_32>(width, k_surface_columns));
    picture.shown_height = static_cast<int>(std::min<png_uint_32>(height, k_surface_rows));
    picture.pixels.assign(
        static_cast<size_t>(picture.shown_width) * static_cast<size_t>(picture.shown_height), 0);
    take_png_palette(picture, png, info, editor_palette);
    if (!started) {
        return picture;
    }

    std::vector<int16_t> nearest;
    if (read.kind == PngKind::truecolour) {
        nearest.assign(size_t{1} << 18, -1);
        read.nearest = nearest.data();
    }
    read.interlaced       = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
    read.pixels           = picture.pixels.data();
    read.shown_width      = picture.shown_width;
    read.shown_height     = picture.shown_height;
    const uint32_t needed = rows_to_read(width, height, read.interlaced);
    read_rows(png, needed);
    // A row is kept before libpng looks at what follows it, so a file cut
    // or damaged just after the last row needed still has all its pixels.
    picture.complete = read.rows_delivered >= needed;
    return picture;
}

} // namespace tessery
