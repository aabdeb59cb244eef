#include "formats/bmp.h"

#include "formats/picture_decoding.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tessery {

using picture_decoding::ByteReader;
using picture_decoding::le16;

namespace {

constexpr int k_bmp_columns = 320;
constexpr int k_bmp_rows    = 200;

} // namespace

std::optional<Picture> decode_bmp(std::span<const uint8_t> bytes) {
    ByteReader in(bytes);
    // The file header (14 bytes) and the start of the information header;
    // its first field is the information header's length.
    std::array<uint8_t, 54> header{};
    if (!in.read(header.data(), 18)) {
        return std::nullopt;
    }
    // OS/2 and early Windows files have the 26-byte header: a 12-byte core
    // header after the file header. Files that start 42 4D 5A 22 are taken
    // to have it whatever their header says.
    static constexpr uint8_t k_core_signature[4] = {0x42, 0x4D, 0x5A, 0x22};
    const bool core = std::memcmp(header.data(), k_core_signature, 4) == 0 ||
                      (le16(&header[14]) == 12 && le16(&header[16]) == 0);
    const size_t header_bytes = core ? 26 : 54;
    if (!in.read(header.data() + 18, header_bytes - 18)) {
        return std::nullopt;
    }
    // The 320 by 200 bytes are read whatever the file is, so a picture of
    // another size or depth ends before them. It is not cut short for all
    // that when the file holds every byte its header says it has (the size
    // field; in the files known by their signature those bytes are part of
    // it and say nothing).
    const uint32_t stated_size =
        static_cast<uint32_t>(le16(&header[2])) | static_cast<uint32_t>(le16(&header[4])) << 16;
    const bool holds_stated_size = std::memcmp(header.data(), k_core_signature, 4) != 0 &&
                                   stated_size > 0 && bytes.size() >= stated_size;
    Picture picture;
    picture.width        = k_bmp_columns;
    picture.height       = k_bmp_rows;
    picture.shown_width  = k_bmp_columns;
    picture.shown_height = k_bmp_rows;
    picture.pixels.assign(static_cast<size_t>(k_bmp_columns) * k_bmp_rows, 0);

    // Core headers hold blue, green, red entries; information headers add a
    // reserved fourth byte to each.
    const int entry_bytes = core ? 3 : 4;
    std::array<uint8_t, 1024> stored{};
    if (!in.read(stored.data(), static_cast<size_t>(256 * entry_bytes))) {
        picture.complete = holds_stated_size;
        return picture;
    }
    std::array<uint8_t, 768> rgb{};
    for (int k = 0; k < 256; ++k) {
        rgb[3 * k]     = stored[entry_bytes * k + 2];
        rgb[3 * k + 1] = stored[entry_bytes * k + 1];
        rgb[3 * k + 2] = stored[entry_bytes * k];
    }
    picture_decoding::take_palette(picture, rgb.data(), 256);

    // The bottom row is stored first. A file that ends within a row keeps
    // the row's pixels up to its end.
    for (int i = 0; i < k_bmp_rows; ++i) {
        uint8_t* row = &picture.pixels[static_cast<size_t>(k_bmp_rows - 1 - i) * k_bmp_columns];
        const std::span<const uint8_t> left = in.rest();
        const size_t taken                  = std::min<size_t>(k_bmp_columns, left.size());
        std::memcpy(row, left.data(), taken);
        in.skip(taken);
        if (taken < k_bmp_columns) {
            picture.complete = holds_stated_size;
            return picture;
        }
    }
    picture.complete = true;
    return picture;
}

} // namespace tessery
