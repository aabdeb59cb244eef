#pragma once

// Region operations: the copied region (a block at the top-left of tile
// memory, with the edit buffer's pitch of 1024 bytes per row) and the
// commands that copy, flip, transpose, halve, double and paste it; the
// one-pixel rotation of the whole tile; colour replacement; and the nearest
// average colour of two palette indices with its cache, the transparent
// table.
//
// The pixel operations work on plain grids of bytes, pixel (x, y) at
// x + 1024 * y, and know nothing of keys or screens. The key commands below
// them check tile memory, call them, and redraw.

#include "screen/editor.h"
#include "screen/key_bindings.h"

#include <array>
#include <cstdint>

namespace tessery {

// Bytes from one row of a grid to the next: the edit buffer, tile memory and
// the copied region all share it.
constexpr int k_grid_pitch = k_edit_columns;

constexpr int k_transparent_table_bytes = 65536;

// Width and height of a copied region.
struct RegionSize {
    int width                                = 0;
    int height                               = 0;
    bool operator==(const RegionSize&) const = default;
};

// Copies the width x height block whose top-left pixel is (left, top) of the
// edit buffer grid into the top-left of the region grid. The caller keeps
// the block inside the 1024 by 512 grid.
void copy_region_pixels(const uint8_t* edit_pixels, uint8_t* region, int left, int top,
                        RegionSize size);

// Writes every region pixel that is not 255 at (x + i, y + j) of the edit
// buffer grid, keeping only what lands inside the tile_width x tile_height
// tile. A position left of or above the tile drops the part outside it too.
void paste_region_pixels(uint8_t* edit_pixels, int tile_width, int tile_height,
                         const uint8_t* region, RegionSize size, int x, int y);

// The palette entry nearest to the average of entries a and b, by the
// weighted distance (30 dr)^2 + (59 dg)^2 + (11 db)^2; the lowest index wins
// a tie. `rgb` is the 768-byte palette, 6-bit components.
uint8_t nearest_average_colour(const std::array<uint8_t, 768>& rgb, uint8_t a, uint8_t b);

// As paste_region_pixels, but each pixel becomes the nearest average colour
// of itself and the region pixel. `table` (65,536 bytes, entry (a, b) at
// a * 256 + b, 255 while unknown) caches the colours in both orders; with
// null nothing is kept beyond this paste.
void blend_region_pixels(uint8_t* edit_pixels, int tile_width, int tile_height,
                         const uint8_t* region, RegionSize size, int x, int y,
                         const std::array<uint8_t, 768>& rgb, uint8_t* table);

// Mirror the region left to right and top to bottom.
void flip_region_x(uint8_t* region, RegionSize size);
void flip_region_y(uint8_t* region, RegionSize size);

// Exchanges (column b, row a) with (column a, row b) for every a below
// `columns` and b below min(a, rows): the transposition of the square block
// the bounds cover. Both bounds are at most 480.
void transpose_region(uint8_t* region, int columns, int rows);

// Keeps every second column and row, from the first: the new size is half
// the old, rounded up.
RegionSize halve_region(uint8_t* region, RegionSize size);

// Doubles every column and row, capping the size at 1024 by 512. Only the
// pixels within the tile_width x tile_height of the tile are computed; the
// rest of the new region keeps what the grid held.
RegionSize double_region(uint8_t* region, RegionSize size, int tile_width, int tile_height);

// The way the tile's contents move by one pixel, wrapping around: right for
// the Left arrow, left for the Right arrow, down for Up, up for Down.
enum class RotateDirection { right, left, down, up };

void rotate_tile_pixels(uint8_t* pixels, int width, int height, RotateDirection direction);

// Every pixel of the tile holding `from` becomes `to`.
void replace_colour(uint8_t* pixels, int width, int height, uint8_t from, uint8_t to);

// Tile memory, or null after showing "Not enough memory for that!".
uint8_t* tile_memory_or_report(Editor& ed);

// Takes the 64 KB transparent table on first use, filled with 255, and says
// so on the status line; "Not enough memory for table" when the machine has
// no block to give (the next use tries again). Null without a table.
uint8_t* allocate_transparent_table(Editor& ed);

// Forgets every cached average colour, for when the palette has changed
// under the table.
void clear_transparent_table(Editor& ed);

// The region commands of the key dispatch: 1, 2, 3, 8, 4, 5, 6, / and *
// need tile memory and report "Not enough memory for that!" without it.
KeyUse set_first_point(Editor& ed);
KeyUse copy_region(Editor& ed);
KeyUse paste_region(Editor& ed);
KeyUse blended_paste(Editor& ed);
KeyUse flip_copied_region_x(Editor& ed);
KeyUse flip_copied_region_y(Editor& ed);
KeyUse swap_copied_region_xy(Editor& ed);
KeyUse halve_copied_region(Editor& ed);
KeyUse double_copied_region(Editor& ed);

// R: "Rotate tile (Use arrows)", then one key: an arrow rotates the tile by
// one pixel; any other key ends it. The keys are consumed either way; on an
// empty tile nothing is asked and the key is passed on.
KeyUse rotate_tile(Editor& ed);

// C: the colour under the cursor becomes the current colour across the tile.
KeyUse colour_replace(Editor& ed);

} // namespace tessery
