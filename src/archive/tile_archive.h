#pragma once

// Tile archives on disk and the tile pool in memory: the archive files
// (formats/archive_file.h) opened through the DOS file services, their
// tables taken into the tile tables and their pixels into the pool.
//
// The pool holds the pixels of the current archive only, in tile-number
// order without gaps, so a tile's pixel position is the sum of width x height
// of the tiles of its archive before it.

#include "formats/archive_file.h"
#include "screen/editor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tessery {

constexpr size_t k_pool_request_bytes          = 16777216;
constexpr size_t k_pool_step_bytes             = 4096;
constexpr size_t k_tile_memory_threshold_bytes = 1048576;

// The file name of archive `index`: the base name with its three digits
// rewritten.
std::string archive_file_name(const Editor& ed, int index);

// The file of archive `index` with every tile empty and this tile count
// word: what is written for an archive that has only been in memory, so
// that the start-up scan, which stops at the first missing number, reaches
// the archives after it.
std::vector<uint8_t> empty_archive_file(const Editor& ed, int index, int32_t tile_count_word);

// Asks for 16 MB and less in 4 KB steps until a block is had; a block larger
// than 1 MB gives its last 512 KB to the tile memory. False when not even
// 4096 bytes could be had.
bool size_tile_pool(Editor& ed);

// Width, height and attribute word 0, origin t, for every tile t.
void clear_tile_tables(Editor& ed);

// Reads the 16-byte header of archives 0, 1, 2, ... until the first that
// does not open, into the archive table. A version word other than 1 prints
// "Wrong art version" and ends the program.
void scan_archives(Editor& ed);

// One more than the highest tile below 4096 that is at least 2 pixels wide
// or high; 1 when there is none.
int32_t compute_tile_count_word(const Editor& ed);

// load_archive_of_tile's answer when the current archive could not be left:
// its changes could not be written, or the table has no room for another
// archive. The pool still holds it; the reason is in archives.refusal.
constexpr int k_archive_kept = -2;

// Makes the archive holding the tile current, writing the previous one first
// when it changed. -1 when nothing was needed or the file was refused,
// k_archive_kept when the current archive had to stay.
int load_archive_of_tile(Editor& ed, int tile);

// Loads that pass through archives on the way to another. While the browser
// draws its grid, each archive the grid reaches becomes the current one in
// turn, and all but the last are left again with nothing looked at but a few
// columns of each tile, for the thumbnails. A load made through a passage may
// leave such an archive's pixel area in its file: the archive is current as
// after any load, with the same tables, damage and trailing bytes, and the
// columns of its tiles are read from the file when asked for. At zoom 2 the
// grid shows every 64th column of a tile of 1024 by 512; reading those
// columns one by one costs half of reading the tile, and a grid over eight
// archives of such tiles takes less than half the time it took to read each
// of them whole.
//
// Whatever archive is current when the passage finishes has its pixel area
// read into the pool then, so that nothing outside the passage ever finds
// the pool without the current archive's pixels.
class ArchivePassage {
  public:
    // `leave_in_file(index)` is asked once archive `index`'s tables are in
    // the tile tables and the pool's layout (its pixel positions and `used`)
    // is set; true leaves its pixel area in the file.
    ArchivePassage(Editor& ed, std::function<bool(int index)> leave_in_file);
    ~ArchivePassage();
    ArchivePassage(const ArchivePassage&)            = delete;
    ArchivePassage& operator=(const ArchivePassage&) = delete;

    // As load_archive_of_tile.
    int load_archive_of_tile(int tile);

    // The pixels of a tile of the current archive, column by column as in
    // the pool. Of an archive whose pixel area is in its file, only columns
    // 0, step, 2 step, ... are there; past the end of a pixel area cut
    // short they are transparent, as a load makes them.
    const uint8_t* sampled_columns(int tile, int step);

    // What those columns cost to read from the file, in bytes: the bytes
    // read, and as many again for each read as copying takes as long as
    // the call does.
    static size_t sampled_read_cost(int width, int height, int step);

    // Reads the pixel area of the current archive into the pool if it is
    // still in its file. Called again, or by the destructor, it does
    // nothing.
    void finish();

  private:
    friend struct PassageAccess;
    Editor& ed_;
    std::function<bool(int)> leave_in_file_;
    // The current archive's file while its pixel area is there: where the
    // area starts, and how much of it the file held at the load.
    std::unique_ptr<DosFile> file_;
    int held_archive_     = -1;
    int64_t pixel_offset_ = 0;
    size_t pixels_held_   = 0;
    std::vector<uint8_t> columns_;
};

// The bytes the tile's pixels take in the pool.
size_t tile_bytes(const Editor& ed, int tile);

// The pool's layout of the current archive worked out again from its
// tiles' sizes: each tile's pixels after those of the tile before, without
// gaps. The bytes they take.
size_t lay_out_current_archive(Editor& ed);

// The current archive as its file is written, with these pixels as its
// pixel area: the header with this tile count word, the tables of its tiles
// and the bytes its file held after the pixel area. Views into the editor.
ArchiveContents current_archive_contents(const Editor& ed, int32_t tile_count_word,
                                         std::span<const uint8_t> pixels);

// Writes the current archive when it changed. -1 when it could not be
// written (the archive then stays marked changed).
int save_current_archive(Editor& ed);

// Writes the 16-byte header of every archive file but the current one and
// the damaged ones in place, with the tile count word as it stands; files
// that do not open are passed over.
void refresh_archive_headers(Editor& ed);

// Makes room for new_width x new_height pixels of the tile in the pool.
// -1 (nothing changed) when the pool is too small.
int resize_tile_room(Editor& ed, int tile, int old_width, int old_height, int new_width,
                     int new_height);

// Copies the tile into the edit buffer; the state becomes clean.
void fill_edit_buffer(Editor& ed, int tile);

// Copies the edit buffer back into the tile, asking "Save current tile?"
// when it was edited. -1 when the tile's room could not be made.
int store_edit_buffer(Editor& ed, int tile);

// Shows on the status line that the changes of a damaged archive the last
// load left were not saved, when that happened, or else that the current
// archive is damaged, when it is, so that no edit made in it is taken for
// saved. The moves between tiles call it after the view is redrawn.
void report_damaged_archive(Editor& ed);

// Whether the tile's pixels are in the pool now.
bool tile_in_current_archive(const Editor& ed, int tile);

// "Tile N is in no archive": said of a tile below the first tile of archive
// 0, which no archive can hold, so that it is shown empty and cannot be
// stored or moved.
std::string no_archive_holds(int tile);

} // namespace tessery
