/*
 * Reads the bytes of a tile archive into a header, tables and pixel bytes, and writes such parts
 * back out. Reading goes in layers, since each one gives the length of the next: the header's tile
 * range sizes the tables, and the tables' sizes give the length of the pixel area. Damage is
 * recorded beside the result, and only an unusable header stops the read early. Writing goes the
 * same way round, each serializer building on the one for the shorter part before it, and checks
 * nothing it is given.
 */
#include "formats/archive_file.h"

#include <algorithm>
#include <array>

namespace tessery {

namespace {

uint32_t get_u32(const uint8_t* p) {
    // Each byte is widened before its shift: a plain byte would become a signed int, and 0x80 or
    // more moved up 24 bits would not fit one.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

int32_t get_i32(const uint8_t* p) {
    return static_cast<int32_t>(get_u32(p));
}

int16_t get_i16(const uint8_t* p) {
    // Going through 16 unsigned bits brings the sign back: FF FF is 65535 as an int and ends up as
    // -1.
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void put_u16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Bytes from `at` to at most `count` further, as far as the file goes.
std::span<const uint8_t> bytes_from(std::span<const uint8_t> bytes, size_t at, size_t count) {
    // Tested first because the subtraction below would wrap round for a start past the end, and
    // subspan may not begin there.
    if (at >= bytes.size()) {
        return {};
    }
    return bytes.subspan(at, std::min(count, bytes.size() - at));
}

} // namespace

size_t tile_pixel_bytes(int width, int height) {
    // The signs are tested before the casts, as a negative size turned into size_t would be
    // enormous.
    return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
}

size_t pixel_area_bytes(const ArchiveTables& tables) {
    size_t total = 0;
    for (size_t i = 0; i < tables.width.size() && i < tables.height.size(); ++i) {
        total += tile_pixel_bytes(tables.width[i], tables.height[i]);
    }
    return total;
}

ParsedArchiveHeader parse_archive_header(std::span<const uint8_t> bytes) {
    // What the file lacks reads as 0, as from a zeroed buffer that a short
    // read filled only in part.
    std::array<uint8_t, k_archive_header_bytes> raw{};
    const std::span<const uint8_t> held = bytes_from(bytes, 0, raw.size());
    std::copy(held.begin(), held.end(), raw.begin());

    ParsedArchiveHeader parsed;
    parsed.header = {get_i32(&raw[0]), get_i32(&raw[4]), get_i32(&raw[8]), get_i32(&raw[12])};
    // The length is tested as well as the word: a file of the single byte 01 is filled up with
    // zeros and would otherwise pass as version 1.
    if (held.size() < 4 || parsed.header.version_word != k_archive_version) {
        parsed.damage.wrong_version = true;
        return parsed;
    }
    parsed.damage.header_cut_short = held.size() < raw.size();
    const ArchiveHeader& h         = parsed.header;
    // A header cut off after 8 bytes has a range of 0 to 0, which passes here, so the flag above
    // is what stops such a file.
    parsed.damage.bad_range        = !(h.first >= 0 && h.first <= h.last && h.last < k_tile_count);
    return parsed;
}

size_t archive_tables_bytes(const ArchiveHeader& header) {
    // Needs a header that passed the range test. Tiles 10 to 12 are 3 tiles and take 24 bytes: 2
    // for the width, 2 for the height and 4 for the attribute word of each.
    return 8 * static_cast<size_t>(header.last - header.first + 1);
}

ParsedArchiveTables parse_archive_tables(const ArchiveHeader& header,
                                         std::span<const uint8_t> bytes) {
    const size_t n = static_cast<size_t>(header.last - header.first + 1);
    std::vector<uint8_t> raw(archive_tables_bytes(header));
    const std::span<const uint8_t> held = bytes_from(bytes, 0, raw.size());
    std::copy(held.begin(), held.end(), raw.begin());

    ParsedArchiveTables parsed;
    parsed.damage.tables_cut_short = held.size() < raw.size();
    ArchiveTables& tables          = parsed.tables;
    tables.width.resize(n);
    tables.height.resize(n);
    tables.attribute.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // The three tables lie one after another, not tile by tile: with 3 tiles the widths start
        // at byte 0, the heights at 6 and the attribute words at 12.
        int16_t w = get_i16(&raw[2 * i]);
        int16_t h = get_i16(&raw[2 * n + 2 * i]);
        // One bad side clears both, so the tile counts for no pixel bytes and the next tile's
        // pixels are looked for where its own would have begun. Its attribute word is still kept.
        if (w < 0 || h < 0 || w > k_max_tile_width || h > k_max_tile_height) {
            parsed.damage.bad_size_tiles.push_back(header.first + static_cast<int32_t>(i));
            w = 0;
            h = 0;
        }
        tables.width[i]     = w;
        tables.height[i]    = h;
        tables.attribute[i] = get_u32(&raw[4 * n + 4 * i]);
    }
    return parsed;
}

// The pixel and trailing spans point into the caller's bytes, which must outlive the result.
ParsedArchiveView parse_archive_view(std::span<const uint8_t> bytes) {
    ParsedArchiveView parsed;
    ParsedArchiveHeader header = parse_archive_header(bytes);
    parsed.header              = header.header;
    parsed.damage              = std::move(header.damage);
    if (parsed.damage.header_unusable()) {
        return parsed;
    }

    const size_t tables_start  = k_archive_header_bytes;
    const size_t tables_length = archive_tables_bytes(parsed.header);
    ParsedArchiveTables tables =
        parse_archive_tables(parsed.header, bytes_from(bytes, tables_start, tables_length));
    parsed.tables                  = std::move(tables.tables);
    parsed.damage.tables_cut_short = tables.damage.tables_cut_short;
    parsed.damage.bad_size_tiles   = std::move(tables.damage.bad_size_tiles);

    const size_t pixels_start      = tables_start + tables_length;
    const size_t area              = pixel_area_bytes(parsed.tables);
    parsed.pixels                  = bytes_from(bytes, pixels_start, area);
    parsed.damage.pixels_cut_short = parsed.pixels.size() < area;
    // The file's whole length is just a count that is surely large enough, cut down to what is
    // left. When the pixel area is cut short this start lies past the end, and the span is empty.
    parsed.trailing                = bytes_from(bytes, pixels_start + area, bytes.size());
    return parsed;
}

ParsedArchive parse_archive(std::span<const uint8_t> bytes) {
    ParsedArchiveView view = parse_archive_view(bytes);
    ParsedArchive parsed;
    parsed.file.header = view.header;
    parsed.file.tables = std::move(view.tables);
    parsed.file.pixels.assign(view.pixels.begin(), view.pixels.end());
    parsed.file.trailing.assign(view.trailing.begin(), view.trailing.end());
    parsed.damage = std::move(view.damage);
    return parsed;
}

ArchiveContents contents_of(const ArchiveFile& file) {
    // The spans borrow the file's vectors, so the file must stay alive and its vectors unresized
    // while the result is in use.
    return {
        .header    = file.header,
        .width     = file.tables.width,
        .height    = file.tables.height,
        .attribute = file.tables.attribute,
        .pixels    = file.pixels,
        .trailing  = file.trailing,
    };
}

std::vector<uint8_t> serialize_archive_header(const ArchiveHeader& header) {
    std::vector<uint8_t> bytes;
    bytes.reserve(k_archive_header_bytes);
    put_u32(bytes, static_cast<uint32_t>(header.version_word));
    put_u32(bytes, static_cast<uint32_t>(header.tile_count_word));
    put_u32(bytes, static_cast<uint32_t>(header.first));
    put_u32(bytes, static_cast<uint32_t>(header.last));
    return bytes;
}

std::vector<uint8_t> serialize_archive(const ArchiveContents& contents) {
    // The span lengths are not compared with the header's range. They must agree, or a reader
    // would work out other offsets for the tables and pixels.
    std::vector<uint8_t> bytes = serialize_archive_tables(contents);
    bytes.reserve(bytes.size() + contents.pixels.size() + contents.trailing.size());
    bytes.insert(bytes.end(), contents.pixels.begin(), contents.pixels.end());
    bytes.insert(bytes.end(), contents.trailing.begin(), contents.trailing.end());
    return bytes;
}

std::vector<uint8_t> serialize_archive_tables(const ArchiveContents& contents) {
    std::vector<uint8_t> bytes = serialize_archive_header(contents.header);
    bytes.reserve(k_archive_header_bytes + 2 * contents.width.size() + 2 * contents.height.size() +
                  4 * contents.attribute.size());
    for (int16_t w : contents.width) {
        put_u16(bytes, static_cast<uint16_t>(w));
    }
    for (int16_t h : contents.height) {
        put_u16(bytes, static_cast<uint16_t>(h));
    }
    for (uint32_t a : contents.attribute) {
        put_u32(bytes, a);
    }
    return bytes;
}

} // namespace tessery
