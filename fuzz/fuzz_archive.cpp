// The tile archive codec on arbitrary bytes. The header parse and the whole
// parse agree; the parsed value holds together (one table entry per tile,
// no tile larger than the edit buffer, no more pixels than the tables call
// for); and a file whose tables read whole serializes back to exactly its
// own bytes, or to the bytes before its trailing ones when those are left
// out.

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
    const ParsedArchiveHeader header = parse_archive_header(bytes);
    const ParsedArchive parsed       = parse_archive(bytes);
    const ArchiveFile& file          = parsed.file;
    const ArchiveDamage& damage      = parsed.damage;

    check(header.header == file.header);
    check(header.damage.wrong_version == damage.wrong_version);
    check(header.damage.header_cut_short == damage.header_cut_short);
    check(header.damage.bad_range == damage.bad_range);
    if (damage.header_unusable()) {
        check(file.width.empty() && file.height.empty() && file.attribute.empty());
        check(file.pixels.empty() && file.trailing.empty());
        return 0;
    }

    const size_t n = static_cast<size_t>(file.header.last - file.header.first + 1);
    check(file.width.size() == n && file.height.size() == n && file.attribute.size() == n);
    for (size_t i = 0; i < n; ++i) {
        check(file.width[i] >= 0 && file.width[i] <= k_max_tile_width);
        check(file.height[i] >= 0 && file.height[i] <= k_max_tile_height);
    }
    for (int32_t t : damage.bad_size_tiles) {
        const size_t i = static_cast<size_t>(t - file.header.first);
        check(i < n && file.width[i] == 0 && file.height[i] == 0);
    }
    const size_t area = pixel_area_bytes(file.width, file.height);
    check(damage.pixels_cut_short ? file.pixels.size() < area : file.pixels.size() == area);
    check(file.trailing.empty() || !damage.pixels_cut_short);

    if (!damage.tables_cut_short && damage.bad_size_tiles.empty()) {
        check(serialize_archive(contents_of(file)) ==
              std::vector<uint8_t>(bytes.begin(), bytes.end()));
        ArchiveContents without = contents_of(file);
        without.trailing        = {};
        check(serialize_archive(without) ==
              std::vector<uint8_t>(
                  bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(file.trailing.size())));
    }
    return 0;
}
