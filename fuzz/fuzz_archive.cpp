// The tile archive codec on arbitrary bytes. Read a layer at a time, as the
// editor reads its files, the header and the tables come out as the whole
// parse gives them; the parsed value holds together (one table entry per
// tile, no tile larger than the edit buffer, no more pixels than the tables
// call for); and a file whose tables read whole serializes back to exactly
// its own bytes, or to the bytes before its trailing ones when those are
// left out.

#include "formats/archive_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessery;
    const std::span<const uint8_t> bytes(data, size);
    const ParsedArchive parsed       = parse_archive(bytes);
    const ArchiveFile& file          = parsed.file;
    const ArchiveTables& tables      = file.tables;
    const ArchiveDamage& damage      = parsed.damage;
    const ParsedArchiveHeader header = parse_archive_header(bytes);

    check(header.header == file.header);
    check(header.damage.wrong_version == damage.wrong_version);
    check(header.damage.header_cut_short == damage.header_cut_short);
    check(header.damage.bad_range == damage.bad_range);
    if (damage.header_unusable()) {
        check(tables.width.empty() && tables.height.empty() && tables.attribute.empty());
        check(file.pixels.empty() && file.trailing.empty());
        return 0;
    }

    const ParsedArchiveTables layer =
        parse_archive_tables(file.header, bytes.subspan(k_archive_header_bytes));
    check(layer.tables.width == tables.width && layer.tables.height == tables.height &&
          layer.tables.attribute == tables.attribute);
    check(layer.damage.tables_cut_short == damage.tables_cut_short);
    check(layer.damage.bad_size_tiles == damage.bad_size_tiles);

    const size_t n = static_cast<size_t>(file.header.last - file.header.first + 1);
    check(archive_tables_bytes(file.header) == 8 * n);
    check(tables.width.size() == n && tables.height.size() == n && tables.attribute.size() == n);
    for (size_t i = 0; i < n; ++i) {
        check(tables.width[i] >= 0 && tables.width[i] <= k_max_tile_width);
        check(tables.height[i] >= 0 && tables.height[i] <= k_max_tile_height);
    }
    for (int32_t t : damage.bad_size_tiles) {
        const size_t i = static_cast<size_t>(t - file.header.first);
        check(i < n && tables.width[i] == 0 && tables.height[i] == 0);
    }
    const size_t area = pixel_area_bytes(tables);
    check(damage.pixels_cut_short ? file.pixels.size() < area : file.pixels.size() == area);
    check(file.trailing.empty() || !damage.pixels_cut_short);

    if (!damage.tables_cut_short && damage.bad_size_tiles.empty()) {
        const std::vector<uint8_t> all(bytes.begin(), bytes.end());
        check(serialize_archive(contents_of(file)) == all);
        ArchiveContents without = contents_of(file);
        without.trailing        = {};
        check(serialize_archive(without) ==
              std::vector<uint8_t>(all.begin(),
                                   all.end() - static_cast<std::ptrdiff_t>(file.trailing.size())));
    }
    return 0;
}
