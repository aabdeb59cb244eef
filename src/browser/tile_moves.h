#pragma once

// Rearranging tiles inside one archive: swapping two tiles, swapping two
// ranges, inserting an empty tile and deleting one, and the pay mark. Every
// move carries the tile's pixels, width, height, attribute word, name and
// origin number with it (the use count stays with the number), keeps the
// pool's layout (the archive's tiles in number order without gaps), and sets
// the names changed flag, so that the names header and the map files can
// follow at exit.
//
// Moves are written at once: the archive is saved after each, and when that
// save fails the move is undone in memory, so that memory and disk agree
// and the names header and the maps never follow a move the archives do
// not hold. The pixels move through the edit buffer, which the browser lends
// as scratch space; it holds any tile.

#include "screen/editor.h"

#include <cstdint>

namespace tessery {

constexpr uint32_t k_pay_mark = 0x80000000u;

enum class MoveOutcome : uint8_t {
    moved,          // made and written
    unchanged,      // nothing to do: a tile swapped with itself
    two_archives,   // refused: the tiles lie in different archives
    past_last_tile, // refused: a range would run past tile 6143
    archive_kept,   // refused: the archive in memory could not be left
                    // (archives.refusal says why)
    undone,         // made, but the archive could not be written: undone
    not_saved,      // made, but the last archive could not be written: it
                    // stays changed in memory, as any unsaved work
    list_kept,      // made and written, but capfil.txt could not be: its
                    // records stay on the old numbers
};

// Whether the move was made and written (capfil.txt aside).
inline bool move_made(MoveOutcome outcome) {
    return outcome == MoveOutcome::moved || outcome == MoveOutcome::list_kept;
}

// Swaps two tiles of one archive (the browser's Space). Programs the
// speaker's timer for the tone the pixel copies sound.
MoveOutcome swap_tiles(Editor& ed, int p, int q);

// Swaps tile lo + k with tile d + k for k from 0 to hi - lo in increasing
// order, lo and hi the two marks in order (the browser's key 3). So ranges
// that do not overlap are exchanged block for block and overlapping ones
// give the result of this exact sequence. Both ranges must lie in one
// archive.
MoveOutcome swap_ranges(Editor& ed, int first_mark, int second_mark, int d);

// Inserts an empty tile at d: the tiles from d to the end of its archive
// move up one place and the archive's last tile is lost. Sets the header
// refresh flag, since the tile count word may change.
MoveOutcome insert_tile(Editor& ed, int d);

// Deletes tile d: the tiles after it up to the end of its archive move down
// one place and the archive's last tile becomes empty. The emptied last tile
// takes the origin of the tile after it, which that tile carries as well and
// so wins in the renumbering table; the last tile of all, 6143, takes -1,
// an origin no tile number is.
MoveOutcome delete_tile(Editor& ed, int d);

// Empties tile d where it stands (the pay-mark view's Delete); no tile
// moves. Its attribute word goes with its pixels.
MoveOutcome empty_tile_in_place(Editor& ed, int d);

// Flips the pay mark of the tile; written when the archive is next left.
MoveOutcome toggle_pay_mark(Editor& ed, int tile);

// Empties every tile whose attribute word in memory has the pay mark (so
// only tiles of archives loaded since the start are found), clearing the
// mark, archive by archive; the last archive is saved at the end. Stops at
// an archive that cannot be left. Not undone: the archives left on the way
// are written already.
MoveOutcome delete_pay_marked_tiles(Editor& ed);

} // namespace tessery
