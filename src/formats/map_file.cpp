#include "formats/map_file.h"

#include <algorithm>
#include <limits>

namespace tessery {

namespace {

constexpr int32_t k_version7           = 7;
constexpr size_t k_first_count_offset  = 20;
constexpr size_t k_first_record_bytes  = 40;
constexpr size_t k_second_record_bytes = 32;
constexpr size_t k_third_record_bytes  = 44;
// Byte 14 of a second-list record: with a bit of this mask set, the record's
// second tile number (offset 18) is in use.
constexpr size_t k_second_flags_offset = 14;
constexpr uint8_t k_second_tile_flags  = 0x30;

constexpr int k_max_blocks              = 64;
constexpr size_t k_block_count_offset   = 4;
constexpr size_t k_record_counts_offset = 6;
constexpr size_t k_first_block_offset   = 134;
constexpr size_t k_grid_offset          = 14;
constexpr size_t k_grid_tiles           = 4096;
constexpr size_t k_block_record_bytes   = 18;
constexpr size_t k_block_record_tile    = 14;

int16_t get_i16(std::span<const uint8_t> map, size_t offset) {
    return static_cast<int16_t>(static_cast<uint16_t>(map[offset] | map[offset + 1] << 8));
}

// Walks the fields of one map, keeping every offset inside it, and hands
// each to `visit` as it is found: a block map holds a quarter of a million
// of them, which are not worth a list of their own.
template <typename Visit>
class FieldWalk {
  public:
    FieldWalk(std::span<const uint8_t> map, Visit& visit) : map_(map), visit_(visit) {}

    bool holds(size_t offset, size_t bytes) const {
        return offset <= map_.size() && bytes <= map_.size() - offset;
    }

    // A count field: 0 when it lies outside the file or is negative.
    size_t count_at(size_t offset) const {
        return holds(offset, 2) ? static_cast<size_t>(std::max<int16_t>(get_i16(map_, offset), 0))
                                : 0;
    }

    void field(size_t offset) {
        if (holds(offset, 2)) {
            visit_(offset);
        }
    }

    // `count` fields side by side from `start`: checked once when the map
    // holds them all, one by one where it ends among them.
    void fields(size_t start, size_t count) {
        if (holds(start, 2 * count)) {
            for (size_t i = 0; i < count; ++i) {
                visit_(start + 2 * i);
            }
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            field(start + 2 * i);
        }
    }

    // Records of one list from `start`; the list ends where the file does,
    // whatever its count says. Returns where the list ends by its count.
    template <typename VisitRecord>
    size_t records(size_t start, size_t count, size_t record_bytes, VisitRecord visit) {
        for (size_t i = 0; i < count; ++i) {
            const size_t record = start + i * record_bytes;
            if (!holds(record, 1)) {
                break;
            }
            visit(record);
        }
        return start + count * record_bytes;
    }

    std::span<const uint8_t> map_;

  private:
    Visit& visit_;
};

template <typename Walk>
void version7_fields(Walk& walk) {
    size_t at = k_first_count_offset;
    size_t n  = walk.count_at(at);
    at        = walk.records(at + 2, n, k_first_record_bytes, [&](size_t record) {
        walk.field(record + 16);
        walk.field(record + 24);
    });
    n         = walk.count_at(at);
    at        = walk.records(at + 2, n, k_second_record_bytes, [&](size_t record) {
        walk.field(record + 16);
        const size_t flags = record + k_second_flags_offset;
        if (walk.holds(flags, 1) && (walk.map_[flags] & k_second_tile_flags) != 0) {
            walk.field(record + 18);
        }
    });
    n         = walk.count_at(at);
    walk.records(at + 2, n, k_third_record_bytes, [&](size_t record) { walk.field(record + 14); });
}

template <typename Walk>
void block_map_fields(Walk& walk) {
    const size_t blocks = std::min<size_t>(walk.count_at(k_block_count_offset), k_max_blocks);
    size_t block        = k_first_block_offset;
    for (size_t j = 0; j < blocks && walk.holds(block, 1); ++j) {
        const size_t grid = block + k_grid_offset;
        walk.fields(grid, k_grid_tiles);
        const size_t records = walk.count_at(k_record_counts_offset + 2 * j);
        block                = walk.records(grid + 2 * k_grid_tiles, records, k_block_record_bytes,
                                            [&](size_t record) { walk.field(record + k_block_record_tile); });
    }
}

} // namespace

MapKind map_kind(std::span<const uint8_t> map) {
    if (map.size() < 4) {
        return MapKind::other;
    }
    const auto word = static_cast<int32_t>(static_cast<uint32_t>(map[0]) | map[1] << 8 |
                                           map[2] << 16 | static_cast<uint32_t>(map[3]) << 24);
    if (word == k_version7) {
        return MapKind::version7;
    }
    // The kind word read as a signed 32-bit number and shifted right by 16
    // is 1: bytes 2 and 3 hold 1.
    if (get_i16(map, 2) == 1) {
        return MapKind::block_map;
    }
    return MapKind::other;
}

namespace {

// visit(offset) for every tile number field of the map, in file order.
template <typename Visit>
void visit_map_tile_fields(std::span<const uint8_t> map, Visit visit) {
    FieldWalk<Visit> walk(map, visit);
    switch (map_kind(map)) {
        case MapKind::version7:
            version7_fields(walk);
            break;
        case MapKind::block_map:
            block_map_fields(walk);
            break;
        case MapKind::other:
            break;
    }
}

} // namespace

std::vector<size_t> map_tile_fields(std::span<const uint8_t> map) {
    std::vector<size_t> fields;
    visit_map_tile_fields(map, [&](size_t offset) { fields.push_back(offset); });
    return fields;
}

void count_map_tile_uses(std::span<const uint8_t> map, std::span<int16_t, k_tile_count> uses) {
    visit_map_tile_fields(map, [&](size_t offset) {
        const int16_t tile = get_i16(map, offset);
        if (tile >= 0 && tile < k_tile_count && uses[tile] < std::numeric_limits<int16_t>::max()) {
            ++uses[tile];
        }
    });
}

std::vector<uint8_t> renumber_map(std::span<const uint8_t> map,
                                  std::span<const int16_t, k_tile_count> renumbering) {
    std::vector<uint8_t> out(map.begin(), map.end());
    visit_map_tile_fields(map, [&](size_t offset) {
        const int16_t tile = get_i16(map, offset);
        if (tile < 0 || tile >= k_tile_count || renumbering[tile] == k_no_new_number) {
            return;
        }
        const auto renumbered = static_cast<uint16_t>(renumbering[tile]);
        out[offset]           = static_cast<uint8_t>(renumbered);
        out[offset + 1]       = static_cast<uint8_t>(renumbered >> 8);
    });
    return out;
}

} // namespace tessery
