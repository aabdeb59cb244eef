#pragma once

// The tile tables, the archive table and the tile pool: what the editor
// knows of every tile number and the pixels of the one archive in memory.

#include "model/memory_block.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessery {

constexpr int k_tile_count   = 6144;
constexpr int k_max_archives = 256;

// A tile's name: at most 16 characters, each a byte above 32, then a zero
// byte; a first byte of zero means no name.
constexpr int k_name_characters = 16;
using TileName                  = std::array<char, k_name_characters + 1>;
using TileNameTable             = std::array<TileName, k_tile_count>;

// Sizes, attribute words, names and origins of every tile number.
struct TileTables {
    std::array<int16_t, k_tile_count> width{};
    std::array<int16_t, k_tile_count> height{};
    std::array<uint32_t, k_tile_count> attribute{};
    // Byte offset of the tile's pixels from the start of the tile pool;
    // meaningful only for tiles of the current archive.
    std::array<uint32_t, k_tile_count> pixel_position{};
    TileNameTable name{};
    std::array<int16_t, k_tile_count> origin{};
    std::array<int16_t, k_tile_count> use_count{};
};

struct ArchiveTable {
    std::array<int32_t, k_max_archives> first{};
    std::array<int32_t, k_max_archives> last{};
    int count   = 0;
    int current = -1;
    // The one version word and tile count word held for all archives: the
    // last read from any file, or the last computed when saving.
    int32_t version_word    = 1;
    int32_t tile_count_word = 0;
    // Archives whose tables or pixel area did not hold together when read;
    // they are never written over during this run.
    std::array<bool, k_max_archives> damaged{};
    // Archives made in memory under the name of a file that was there but
    // never read (one after a gap in the numbers, which the start-up scan
    // does not reach). They are damaged as well: that file is never written
    // over during this run.
    std::array<bool, k_max_archives> unread{};
    // The bytes after the current archive's pixel area in its file, which
    // a save writes back after the new pixel area.
    std::vector<uint8_t> trailing;
    // Why the last load had to keep the current archive.
    std::string refusal;
    // What the last load left behind: the status line's words for the
    // changes of a damaged archive that went with it, unsaved; empty when
    // none did.
    std::string dropped;
};

struct TilePool {
    // The whole allocation: the pool proper, then the tile memory (the last
    // 512 KB) when there is one.
    MemoryBlock block;
    size_t block_bytes   = 0;
    size_t size          = 0; // bytes the current archive may use
    size_t used          = 0; // bytes holding the current archive's pixels
    bool has_tile_memory = false;

    uint8_t* start() { return block.get(); }
    uint8_t* tile_memory() { return has_tile_memory ? block.get() + size : nullptr; }
};

} // namespace tessery
