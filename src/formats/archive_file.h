#pragma once

// Tile archive files. An archive file holds one contiguous range of tile
// numbers F to L:
//   0        version word (must be 1)
//   4        tile count word
//   8        F
//   12       L
//   16       n widths, 16-bit signed        (n = L - F + 1)
//   16+2n    n heights, 16-bit signed
//   16+4n    n attribute words, 32-bit
//   16+8n    the pixels of F, F+1, ... L, each tile column by column
// All numbers little-endian. The pixel area is exactly the sum of width x
// height over the tiles (a tile 0 wide or 0 high has no bytes there); the
// editor writes nothing after it, and a reader finds the pixel area's length
// from the tables, never from the file's length.

#include "model/edit_buffer.h"
#include "model/tiles.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tessery {

constexpr size_t k_archive_header_bytes = 16;
constexpr int32_t k_archive_version     = 1;
// No tile may be larger than the edit buffer that shows it.
constexpr int k_max_tile_width  = k_edit_columns;
constexpr int k_max_tile_height = k_edit_rows;

struct ArchiveHeader {
    int32_t version_word    = k_archive_version;
    int32_t tile_count_word = 0;
    int32_t first           = 0;
    int32_t last            = 0;

    friend bool operator==(const ArchiveHeader&, const ArchiveHeader&) = default;
};

// What a read found wrong with a file. A file with the wrong version is
// refused whole; one whose header is cut short or whose range is unusable
// has no tables to trust; the rest leave a usable archive with the damage
// described.
struct ArchiveDamage {
    // Fewer than 4 bytes, or a version word other than 1.
    bool wrong_version = false;
    // A version word of 1 but fewer than 16 header bytes.
    bool header_cut_short = false;
    // F below 0, F above L, or L beyond the last tile number.
    bool bad_range = false;
    // The file ends inside the width, height or attribute tables.
    bool tables_cut_short = false;
    // Tiles whose width or height is negative or larger than the edit
    // buffer, by tile number; each is taken as 0 by 0.
    std::vector<int32_t> bad_size_tiles;
    // The file ends inside the pixel area.
    bool pixels_cut_short = false;

    // Whether the header stops the read before the tables.
    bool header_unusable() const { return wrong_version || header_cut_short || bad_range; }
    bool any() const {
        return header_unusable() || tables_cut_short || !bad_size_tiles.empty() || pixels_cut_short;
    }
};

struct ParsedArchiveHeader {
    // The bytes a short header lacks read as 0.
    ArchiveHeader header;
    // Only wrong_version, header_cut_short and bad_range can be set.
    ArchiveDamage damage;
};

// The tables of tiles F to L, one entry per tile in each. A tile of a bad
// size is 0 by 0 here.
struct ArchiveTables {
    std::vector<int16_t> width;
    std::vector<int16_t> height;
    std::vector<uint32_t> attribute;
};

struct ParsedArchiveTables {
    // The bytes of tables cut short read as 0.
    ArchiveTables tables;
    // Only tables_cut_short and bad_size_tiles can be set.
    ArchiveDamage damage;
};

// An archive file as read: the header, the tables and the pixel area, and
// whatever bytes follow the pixel area.
struct ArchiveFile {
    ArchiveHeader header;
    // Empty when the header was unusable.
    ArchiveTables tables;
    // The pixel area as far as the file holds it: pixel_area_bytes(tables)
    // bytes unless it was cut short.
    std::vector<uint8_t> pixels;
    // The bytes after the pixel area.
    std::vector<uint8_t> trailing;
};

struct ParsedArchive {
    ArchiveFile file;
    ArchiveDamage damage;
};

// The parts of an archive file to write: the header, the tables of tiles F
// to L (one entry per tile in each), the pixel area and any bytes to follow
// it. Views only; whoever writes holds the data.
struct ArchiveContents {
    ArchiveHeader header;
    std::span<const int16_t> width;
    std::span<const int16_t> height;
    std::span<const uint32_t> attribute;
    std::span<const uint8_t> pixels;
    std::span<const uint8_t> trailing;
};

// The bytes a tile of that size has in the pixel area: width x height, 0
// when either is 0 or below.
size_t tile_pixel_bytes(int width, int height);

// The length of the pixel area the tables call for.
size_t pixel_area_bytes(const ArchiveTables& tables);

// The layers of a file, each read from the bytes that follow the one
// before, so that a reader can take them one at a time:
//
// The 16-byte header at the start of the bytes (there may be fewer).
ParsedArchiveHeader parse_archive_header(std::span<const uint8_t> bytes);

// The length of the tables of a usable header: 8 bytes a tile.
size_t archive_tables_bytes(const ArchiveHeader& header);

// The tables that follow a usable header (the bytes may be fewer than
// archive_tables_bytes).
ParsedArchiveTables parse_archive_tables(const ArchiveHeader& header,
                                         std::span<const uint8_t> bytes);

// A whole archive file: the header, the tables, then the pixel area of the
// length they call for, then the trailing bytes.
ParsedArchive parse_archive(std::span<const uint8_t> bytes);

// The same, with the pixel area and the trailing bytes left where they lie
// in `bytes`: a converter that writes new pixels from the old ones need not
// copy them first.
struct ParsedArchiveView {
    ArchiveHeader header;
    ArchiveTables tables;
    std::span<const uint8_t> pixels;
    std::span<const uint8_t> trailing;
    ArchiveDamage damage;
};
ParsedArchiveView parse_archive_view(std::span<const uint8_t> bytes);

// Everything the parsed file holds, trailing bytes included.
ArchiveContents contents_of(const ArchiveFile& file);

// The 16 header bytes.
std::vector<uint8_t> serialize_archive_header(const ArchiveHeader& header);

// The header, the three tables, the pixel area and the trailing bytes, as
// given.
std::vector<uint8_t> serialize_archive(const ArchiveContents& contents);

// The header and the three tables alone: what a writer puts before the
// pixel area and the trailing bytes, which it can then write from where
// they lie.
std::vector<uint8_t> serialize_archive_tables(const ArchiveContents& contents);

} // namespace tessery
