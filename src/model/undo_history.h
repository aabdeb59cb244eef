#pragma once

// The undo histories: for each tile, the steps the user took on it while the
// editor runs, each one command as the user sees it (a paint, a stroke of
// the mouse, a fill, a size change).
//
// A step keeps only what its command changed: the smallest rectangle of the
// edit buffer holding every byte that changed, and the size, attribute word
// and cursor before and after. The rectangle's bytes are those of the side
// the edit buffer does not show: the bytes from before the command while the
// step can be undone, the command's own once it has been undone. Undoing or
// redoing swaps them with the buffer's, so a step holds its rectangle once.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace tessery {

// The histories together hold at most this many bytes; the oldest steps of
// all tiles go first.
constexpr size_t k_undo_limit_bytes = size_t{64} << 20;

// What a step changes besides pixels.
struct UndoFrame {
    int width                                                  = 0;
    int height                                                 = 0;
    uint32_t attribute                                         = 0;
    int cursor_x                                               = 0;
    int cursor_y                                               = 0;
    friend bool operator==(const UndoFrame&, const UndoFrame&) = default;
};

// The changed rectangle of a grid of 1024 by 512 bytes (the edit buffer, or
// tile memory) and the bytes of the side the grid does not show.
struct UndoPatch {
    // The rectangle's top-left corner, columns and rows.
    int left   = 0;
    int top    = 0;
    int width  = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// The copied region's size.
struct UndoRegionSize {
    int width                                                            = 0;
    int height                                                           = 0;
    friend bool operator==(const UndoRegionSize&, const UndoRegionSize&) = default;
};

struct UndoStep {
    const char* name = ""; // the command's name on the status line
    uint64_t number  = 0;  // the order steps were taken in, over all tiles
    UndoFrame before;
    UndoFrame after;
    UndoPatch tile;
    // The commands on the copied region (a flip, halve, double) change tile
    // memory and the region's size, the smoothing filters use it as scratch.
    // Tile memory is shared by all tiles, so the step holds digests of it
    // before and after: a region copied since is not overwritten by the
    // step's bytes.
    bool region = false;
    UndoPatch memory;
    UndoRegionSize region_before;
    UndoRegionSize region_after;
    uint64_t memory_before = 0;
    uint64_t memory_after  = 0;

    // What the step costs the histories' limit.
    size_t bytes() const {
        return sizeof(UndoStep) + tile.pixels.capacity() + memory.pixels.capacity();
    }
};

struct TileHistory {
    // Oldest first. steps[0, done) are undone by Ctrl+Z from the last one
    // back, steps[done, end) are redone by Ctrl+Y.
    std::deque<UndoStep> steps;
    size_t done = 0;
    // A digest of the tile as the history left it (its size, attribute word
    // and pixels): when the tile comes back otherwise (its changes were not
    // saved, a whole-art operation rewrote it), the steps no longer fit it.
    uint64_t digest = 0;
};

struct UndoHistories {
    std::map<int, TileHistory> tiles;
    size_t bytes         = 0;
    size_t limit_bytes   = k_undo_limit_bytes;
    uint64_t next_number = 0;

    // The step under way: the edit buffer, frame and tile as they were when
    // its command began. The snapshot buffer is made once and reused.
    bool open             = false;
    const char* open_name = "";
    int open_tile         = 0;
    UndoFrame open_frame;
    std::vector<uint8_t> snapshot;
    // For the commands on the copied region: tile memory and the region's
    // size as they were.
    bool open_region = false;
    std::vector<uint8_t> memory_snapshot;
    UndoRegionSize open_region_size;
    // The mouse stroke under way is the open step.
    bool stroke = false;
};

// A digest of a tile as a grid of 1024 by 512 bytes (the edit buffer, or
// tile memory) holds it: its size, its attribute word and the pixels inside
// the size. An empty tile's depends on its attribute word alone.
uint64_t grid_digest(const uint8_t* grid, int width, int height, uint32_t attribute);

// Storing an emptied tile clears its attribute word, since an animation goes
// with the pixels: a history that left the tile empty with `attribute` still
// fits it, and undoing the emptying brings the word back.
void follow_cleared_attribute(UndoHistories& undo, int tile, uint32_t attribute);

// The browser's moves give tiles other numbers; each history goes with its
// tile. `swap_histories` exchanges the histories of tiles a and b.
// `shift_histories` moves those of tiles first to last one number on (by = 1)
// or back (by = -1); the history of the tile that moves onto from outside
// the range (last + 1, or first - 1) is dropped, with the tile it was of.
void swap_histories(UndoHistories& undo, int a, int b);
void shift_histories(UndoHistories& undo, int first, int last, int by);

} // namespace tessery
