#include "archive/tile_archive.h"

#include "formats/archive_file.h"
#include "screen/display.h"
#include "screen/edit_view.h"
#include "screen/prompts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <string>

namespace tessery {

size_t tile_bytes(const Editor& ed, int tile) {
    return tile_pixel_bytes(ed.tiles.width[tile], ed.tiles.height[tile]);
}

// What the loads below do with a passage.
struct PassageAccess {
    static bool leaves_in_file(ArchivePassage* passage, int index) {
        return passage != nullptr && passage->leave_in_file_ && passage->leave_in_file_(index);
    }
    // The current archive's pixel area stays in this file, from `offset`
    // on, of which the file held `held` bytes.
    static void hold(ArchivePassage& passage, std::unique_ptr<DosFile> file, int64_t offset,
                     size_t held) {
        passage.file_         = std::move(file);
        passage.held_archive_ = passage.ed_.archives.current;
        passage.pixel_offset_ = offset;
        passage.pixels_held_  = held;
    }
    // Another archive becomes current.
    static void release(ArchivePassage* passage) {
        if (passage != nullptr) {
            passage->file_.reset();
        }
    }
};

namespace {

// Tiles are stored column by column and the edit buffer holds rows of 1024
// bytes. Going a few columns at a time keeps both sides' accesses close
// together in memory, which a column-at-a-time walk of the edit buffer does
// not.
constexpr int k_column_block = 16;

void copy_columns_to_rows(const uint8_t* columns, uint8_t* rows, int width, int height) {
    for (int x0 = 0; x0 < width; x0 += k_column_block) {
        const int x1 = std::min(x0 + k_column_block, width);
        for (int y = 0; y < height; ++y) {
            uint8_t* row = rows + static_cast<size_t>(y) * k_edit_columns;
            for (int x = x0; x < x1; ++x) {
                row[x] = columns[static_cast<size_t>(x) * height + y];
            }
        }
    }
}

void copy_rows_to_columns(const uint8_t* rows, uint8_t* columns, int width, int height) {
    for (int x0 = 0; x0 < width; x0 += k_column_block) {
        const int x1 = std::min(x0 + k_column_block, width);
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = rows + static_cast<size_t>(y) * k_edit_columns;
            for (int x = x0; x < x1; ++x) {
                columns[static_cast<size_t>(x) * height + y] = row[x];
            }
        }
    }
}

// The layout of the pool: the tiles of the archive F to L in tile-number
// order without gaps. Returns the bytes they take.
size_t set_pixel_positions(Editor& ed, int first, int last) {
    size_t offset = 0;
    for (int t = std::max(first, 0); t <= std::min(last, k_tile_count - 1); ++t) {
        ed.tiles.pixel_position[t] = static_cast<uint32_t>(offset);
        offset += tile_bytes(ed, t);
    }
    return offset;
}

// Tiles F to L of an archive that has no pixels in memory: all empty.
void set_archive_empty(Editor& ed, int first, int last) {
    for (int t = std::max(first, 0); t <= std::min(last, k_tile_count - 1); ++t) {
        ed.tiles.width[t]     = 0;
        ed.tiles.height[t]    = 0;
        ed.tiles.attribute[t] = 0;
    }
    ed.pool.used = set_pixel_positions(ed, first, last);
    ed.archives.trailing.clear();
}

// Pixels that do not fit the pool take the tile memory back for it, once
// and for all (whether they then fit is pool_could_take's answer).
void pool_takes_archive(TilePool& pool, size_t used) {
    if (used > pool.size && pool.has_tile_memory) {
        pool.has_tile_memory = false;
        pool.size += k_tile_memory_bytes;
    }
}

// "Damaged file NAME" (or "Unread file NAME") when the current archive is
// damaged; false when it is not.
bool say_current_archive_damaged(Editor& ed) {
    const int a = ed.archives.current;
    if (a < 0 || !ed.archives.damaged[a]) {
        return false;
    }
    show_status(ed, (ed.archives.unread[a] ? "Unread file " : "Damaged file ") +
                        archive_file_name(ed, a));
    return true;
}

// The archive is not what the start-up scan saw, or its tables or pixel area
// do not hold together: its file is kept as it is for the rest of the run.
void mark_damaged(Editor& ed, int index) {
    ed.archives.damaged[index] = true;
    say_current_archive_damaged(ed);
}

// Whether the pool can take pixels of that length at a load, once it has
// the tile memory back if it needs it. Pixels that fill it exactly are
// taken: a tile may grow until they do, and the archive saved then must
// open again.
bool pool_could_take(const TilePool& pool, size_t used) {
    return used <= pool.size || (pool.has_tile_memory && used <= pool.size + k_tile_memory_bytes);
}

// The header and tables of an archive's file, read from the start of the
// file. Nullopt when the file does not open or its header is not one a load
// takes (wrong version, cut short, or a range other than the table's).
struct FileTables {
    ArchiveHeader header;
    ParsedArchiveTables tables;
};

std::optional<FileTables> read_file_tables(Editor& ed, int index, DosFile& file) {
    std::array<uint8_t, k_archive_header_bytes> header_bytes{};
    const size_t got                 = file.read(header_bytes.data(), header_bytes.size());
    const ParsedArchiveHeader parsed = parse_archive_header({header_bytes.data(), got});
    if (parsed.damage.header_unusable() || parsed.header.first != ed.archives.first[index] ||
        parsed.header.last != ed.archives.last[index]) {
        return std::nullopt;
    }
    std::vector<uint8_t> table_bytes(archive_tables_bytes(parsed.header));
    table_bytes.resize(file.read(table_bytes.data(), table_bytes.size()));
    return FileTables{parsed.header, parse_archive_tables(parsed.header, table_bytes)};
}

// Ends the program at start-up, before any archive is loaded, when the first
// one's pixels do not fit the pool.
[[noreturn]] void stop_for_memory(Editor& ed, int index, size_t pixel_bytes) {
    print_text(ed, "Not enough memory to fit artwork data.\n");
    ed.platform.write_message(archive_file_name(ed, index) + " holds " +
                              std::to_string(pixel_bytes) + " bytes of pixels; the tile pool " +
                              "holds fewer: nothing was changed");
    throw ProgramExit{1};
}

// Reads an archive file into the tables and the pool, or into the tables
// only when the passage leaves its pixel area in the file. The archive is
// the current one already.
int read_archive(Editor& ed, int index, ArchivePassage* passage) {
    const int first = ed.archives.first[index];
    const int last  = ed.archives.last[index];
    auto file       = ed.fs.open(archive_file_name(ed, index), OpenMode::read);
    if (!file) {
        // An archive appended during this run and never written, or a file
        // removed meanwhile: its tiles are empty.
        set_archive_empty(ed, first, last);
        return 0;
    }

    // The file is read a layer at a time, each of the length the one before
    // calls for, and the pixel area straight into the pool.
    std::array<uint8_t, k_archive_header_bytes> header_bytes{};
    const size_t got                 = file->read(header_bytes.data(), header_bytes.size());
    const ParsedArchiveHeader parsed = parse_archive_header({header_bytes.data(), got});
    const ArchiveHeader& header      = parsed.header;
    if (parsed.damage.wrong_version) {
        // A refused file leaves nothing of another archive in the pool, so
        // that nothing wrong can be written under this archive's name.
        set_archive_empty(ed, first, last);
        mark_damaged(ed, index);
        return -1;
    }
    ed.archives.version_word = k_archive_version;
    file->seek(0, SeekFrom::start);
    const std::optional<FileTables> found = read_file_tables(ed, index, *file);
    if (!found) {
        set_archive_empty(ed, first, last);
        mark_damaged(ed, index);
        return 0;
    }
    ed.archives.tile_count_word = header.tile_count_word;

    const ParsedArchiveTables& tables = found->tables;
    for (int t = first; t <= last; ++t) {
        const size_t i        = static_cast<size_t>(t - first);
        ed.tiles.width[t]     = tables.tables.width[i];
        ed.tiles.height[t]    = tables.tables.height[i];
        ed.tiles.attribute[t] = tables.tables.attribute[i];
    }
    const size_t pixel_bytes = set_pixel_positions(ed, first, last);
    if (!pool_could_take(ed.pool, pixel_bytes)) {
        // The load checked this before leaving the archive it was on; a file
        // that grew since then is taken as empty and left alone.
        set_archive_empty(ed, first, last);
        mark_damaged(ed, index);
        return 0;
    }
    pool_takes_archive(ed.pool, pixel_bytes);
    ed.pool.used = pixel_bytes;

    // A short pixel area: what is there is shown, the rest is transparent,
    // and the file is never written over. One left in the file is looked at
    // only for its length: the file is where its reading would have left it.
    const int64_t pixel_offset = file->tell();
    const bool left_in_file    = PassageAccess::leaves_in_file(passage, index);
    size_t read                = 0;
    if (left_in_file) {
        const int64_t size = file->size();
        read               = size > pixel_offset
                                 ? std::min(static_cast<size_t>(size - pixel_offset), ed.pool.used)
                                 : 0;
        file->seek(pixel_offset + static_cast<int64_t>(read), SeekFrom::start);
    } else {
        read = file->read(ed.pool.start(), ed.pool.used);
        std::fill(ed.pool.start() + read, ed.pool.start() + ed.pool.used, k_transparent);
    }
    bool damaged = tables.damage.any() || read < ed.pool.used;

    // Bytes after the pixel area are the file's too: the save puts them back
    // after the new pixel area. Bytes that cannot all be held in memory or
    // read would be lost by a save, so the file is then never written over.
    ed.archives.trailing.clear();
    if (!damaged) {
        const int64_t rest = file->size() - file->tell();
        if (rest < 0) {
            damaged = true;
        } else if (rest > 0) {
            try {
                ed.archives.trailing.resize(static_cast<size_t>(rest));
                damaged = file->read(ed.archives.trailing.data(), ed.archives.trailing.size()) <
                          ed.archives.trailing.size();
            } catch (const std::bad_alloc&) {
                damaged = true;
            }
        }
    }
    if (damaged) {
        ed.archives.trailing.clear();
        mark_damaged(ed, index);
    }
    if (left_in_file) {
        PassageAccess::hold(*passage, std::move(file), pixel_offset, read);
    }
    return 0;
}

// An archive made in memory under a name that a file already has: that file
// was never read (the start-up scan stops at the first number that does not
// open, and never reaches one after a gap), so it is kept as it is.
void keep_existing_file(Editor& ed, int index) {
    ed.archives.damaged[index] = false;
    ed.archives.unread[index]  = false;
    if (ed.fs.is_file(archive_file_name(ed, index))) {
        ed.archives.damaged[index] = true;
        ed.archives.unread[index]  = true;
    }
}

// Archives before `index` that exist only in memory are written, empty, as
// loading them would find them: the start-up scan stops at the first number
// without a file, and would never reach the archive saved after them. An
// archive only in memory that is not current holds nothing, since leaving
// it wrote it if anything was stored. The name of the first one that
// cannot be written, if any.
std::optional<std::string> write_archives_missing_before(Editor& ed, int index) {
    const ArchiveTable& at = ed.archives;
    std::optional<std::string> unwritten;
    for (int j = 0; j < index; ++j) {
        const std::string name = archive_file_name(ed, j);
        if (at.damaged[j] || ed.fs.resolve(name)) {
            continue;
        }
        if (!ed.fs.replace_file(name, empty_archive_file(ed, j, at.tile_count_word)) &&
            !unwritten) {
            unwritten = name;
        }
    }
    return unwritten;
}

} // namespace

std::vector<uint8_t> empty_archive_file(const Editor& ed, int index, int32_t tile_count_word) {
    const ArchiveTable& at = ed.archives;
    const size_t n         = static_cast<size_t>(at.last[index] - at.first[index] + 1);
    const std::vector<int16_t> sizes(n, 0);
    const std::vector<uint32_t> attributes(n, 0);
    return serialize_archive({
        .header    = {at.version_word, tile_count_word, at.first[index], at.last[index]},
        .width     = sizes,
        .height    = sizes,
        .attribute = attributes,
        .pixels    = {},
        .trailing  = {},
    });
}

std::string archive_file_name(const Editor& ed, int index) {
    std::string name = ed.base_name;
    name[5]          = static_cast<char>('0' + index / 100 % 10);
    name[6]          = static_cast<char>('0' + index / 10 % 10);
    name[7]          = static_cast<char>('0' + index % 10);
    return name;
}

bool size_tile_pool(Editor& ed) {
    size_t size = k_pool_request_bytes;
    MemoryBlock block;
    while (size >= k_pool_step_bytes && !(block = ed.platform.allocate(size))) {
        size -= k_pool_step_bytes;
    }
    if (!block) {
        return false;
    }
    ed.pool.block           = std::move(block);
    ed.pool.block_bytes     = size;
    ed.pool.has_tile_memory = size > k_tile_memory_threshold_bytes;
    ed.pool.size            = ed.pool.has_tile_memory ? size - k_tile_memory_bytes : size;
    ed.pool.used            = 0;
    return true;
}

void clear_tile_tables(Editor& ed) {
    for (int t = 0; t < k_tile_count; ++t) {
        ed.tiles.width[t]     = 0;
        ed.tiles.height[t]    = 0;
        ed.tiles.attribute[t] = 0;
        ed.tiles.origin[t]    = static_cast<int16_t>(t);
    }
}

void scan_archives(Editor& ed) {
    ArchiveTable& at = ed.archives;
    at.first.fill(-1);
    at.last.fill(-1);
    at.count = 0;
    // The last tile number in the header of the damaged archive the table
    // ends with, if it ends with one.
    int32_t damaged_header_last = 0;
    for (int n = 0; n < k_max_archives; ++n) {
        auto file = ed.fs.open(archive_file_name(ed, n), OpenMode::read);
        if (!file) {
            break;
        }
        std::array<uint8_t, k_archive_header_bytes> bytes{};
        const size_t got                = file->read(bytes.data(), bytes.size());
        const ParsedArchiveHeader found = parse_archive_header({bytes.data(), got});
        if (found.damage.wrong_version) {
            print_text(ed, "Wrong art version");
            ed.platform.write_message(archive_file_name(ed, n) +
                                      " is not an archive of version 1: nothing was changed");
            throw ProgramExit{1};
        }
        at.version_word     = k_archive_version;
        at.tile_count_word  = found.header.tile_count_word;
        const int32_t first = found.header.first;
        const int32_t last  = found.header.last;
        // Archives follow each other without gaps and end by the last tile
        // number. A damaged archive's range cannot be trusted, so the one
        // after it may start anywhere past its first tile; it keeps its own
        // range and the damaged one ends just before it. A header cut short
        // after its version word has no range to trust.
        const bool after_damaged = n > 0 && at.damaged[n - 1];
        const int32_t expected   = n == 0 ? first : at.last[n - 1] + 1;
        const bool follows_on    = after_damaged ? first >= expected : first == expected;
        if (!found.damage.header_cut_short && !found.damage.bad_range && follows_on) {
            if (after_damaged) {
                at.last[n - 1] = first - 1;
            }
            at.first[n] = first;
            at.last[n]  = last;
            at.count    = n + 1;
            continue;
        }
        // One whose range does not hold together is kept in the table, so
        // that its number is never used for a new archive, but with a range
        // of its own that keeps the lookups sane; it is never written over.
        // It holds one tile until the next archive shows where it ends.
        const int32_t damaged_first = n == 0 ? 0 : at.last[n - 1] + 1;
        if (damaged_first >= k_tile_count) {
            break;
        }
        at.damaged[n]       = true;
        at.first[n]         = damaged_first;
        at.last[n]          = damaged_first;
        at.count            = n + 1;
        damaged_header_last = last;
    }
    // A damaged archive at the end takes the tiles its header claims, as far
    // as there are any.
    if (at.count > 0 && at.damaged[at.count - 1]) {
        const int a = at.count - 1;
        at.last[a]  = std::clamp(damaged_header_last, at.first[a], k_tile_count - 1);
    }
}

int32_t compute_tile_count_word(const Editor& ed) {
    for (int t = 4095; t >= 0; --t) {
        if (ed.tiles.width[t] >= 2 || ed.tiles.height[t] >= 2) {
            return t + 1;
        }
    }
    return 1;
}

void report_damaged_archive(Editor& ed) {
    const int a = ed.archives.current;
    if (!ed.archives.dropped.empty()) {
        show_status(ed, ed.archives.dropped);
        ed.archives.dropped.clear();
        if (a < 0 || !ed.archives.damaged[a]) {
            return;
        }
        // The archive arrived in is damaged too: that has the last word,
        // once the first has stood long enough to be read.
        let_status_be_read(ed);
    }
    say_current_archive_damaged(ed);
}

std::string no_archive_holds(int tile) {
    return "Tile " + std::to_string(tile) + " is in no archive";
}

bool tile_in_current_archive(const Editor& ed, int tile) {
    int a = ed.archives.current;
    return a >= 0 && tile >= ed.archives.first[a] && tile <= ed.archives.last[a] && tile >= 0 &&
           tile < k_tile_count;
}

namespace {

int load_archive(Editor& ed, int tile, ArchivePassage* passage) {
    ArchiveTable& at = ed.archives;
    if (at.count == 0) {
        at.first[0]        = 0;
        at.last[0]         = 255;
        at.version_word    = 1;
        at.tile_count_word = 0;
        set_archive_empty(ed, 0, 255);
        at.count   = 1;
        at.current = 0;
        keep_existing_file(ed, 0);
        return 0;
    }

    int index = at.current < 0 ? 0 : at.current;
    while (tile < at.first[index] && index > 0) {
        --index;
    }
    while (tile > at.last[index] && index < at.count - 1) {
        ++index;
    }
    if (index == at.current && tile <= at.last[index]) {
        return -1;
    }

    if (tile > at.last[index] && at.count == k_max_archives) {
        // The table has no room for another archive: stay where we are.
        at.refusal = "Too many archives!";
        show_status(ed, at.refusal);
        return k_archive_kept;
    }

    if (tile <= at.last[index]) {
        // Pixels the pool cannot hold: while editing, the move is refused
        // and the editor stays where it is; at start-up there is nothing to
        // stay on.
        auto file = ed.fs.open(archive_file_name(ed, index), OpenMode::read);
        const std::optional<FileTables> found =
            file ? read_file_tables(ed, index, *file) : std::nullopt;
        const size_t pixel_bytes = found ? pixel_area_bytes(found->tables.tables) : 0;
        if (!pool_could_take(ed.pool, pixel_bytes)) {
            if (at.current < 0) {
                stop_for_memory(ed, index, pixel_bytes);
            }
            at.refusal = archive_file_name(ed, index) + " does not fit";
            return k_archive_kept;
        }
    }

    if (at.current >= 0 && save_current_archive(ed) != 0 && !at.damaged[at.current]) {
        // The archive could not be written: its changes would leave with
        // its pixels, so the pool keeps it until a save succeeds. (A damaged
        // archive is never written; leaving it drops its changes, as its
        // status line warned.)
        at.refusal = "SAVE UNSUCCESSFUL!";
        return k_archive_kept;
    }
    at.dropped.clear();
    if (at.current >= 0 && ed.archive_changed) {
        // Its save said so, but the view drawn for the next tile clears the
        // status line: said again once it is drawn.
        at.dropped = "Not saved: " + archive_file_name(ed, at.current);
    }
    // The flag speaks of the archive in the pool; the one loaded now has no
    // changes yet.
    ed.archive_changed = false;
    PassageAccess::release(passage);
    at.current = index;

    if (tile > at.last[index]) {
        int n       = at.count;
        at.first[n] = at.last[n - 1] + 1;
        // As many tiles as archive 0; a jump further ahead stretches the new
        // archive to hold the tile, since the start-up scan stops at the
        // first missing file and would never find an archive written after
        // a gap of archives that exist only in memory.
        at.last[n] =
            std::min(std::max(at.first[n] + (at.last[0] - at.first[0]), tile), k_tile_count - 1);
        at.current = n;
        at.count   = n + 1;
        set_archive_empty(ed, at.first[n], at.last[n]);
        keep_existing_file(ed, n);
        return 0;
    }
    return read_archive(ed, index, passage);
}

} // namespace

int load_archive_of_tile(Editor& ed, int tile) {
    return load_archive(ed, tile, nullptr);
}

ArchivePassage::ArchivePassage(Editor& ed, std::function<bool(int index)> leave_in_file)
    : ed_(ed), leave_in_file_(std::move(leave_in_file)) {}

ArchivePassage::~ArchivePassage() {
    finish();
}

int ArchivePassage::load_archive_of_tile(int tile) {
    return load_archive(ed_, tile, this);
}

namespace {

// A read from the file takes about as long as copying 16 KB does: reading a
// tile's columns one by one pays only where they lie further apart than
// that.
constexpr size_t k_read_call_bytes = 16384;

size_t sampled_column_count(int width, int step) {
    return static_cast<size_t>((width + step - 1) / step);
}

// The costs of the two ways to read a tile's sampled columns: one read for
// each of them, or one read of the whole tile.
size_t column_reads_cost(int width, int height, int step) {
    return sampled_column_count(width, step) * (static_cast<size_t>(height) + k_read_call_bytes);
}

size_t whole_tile_cost(int width, int height) {
    return static_cast<size_t>(width) * static_cast<size_t>(height) + k_read_call_bytes;
}

bool reads_columns_apart(int width, int height, int step) {
    return column_reads_cost(width, height, step) < whole_tile_cost(width, height);
}

} // namespace

size_t ArchivePassage::sampled_read_cost(int width, int height, int step) {
    return std::min(column_reads_cost(width, height, step), whole_tile_cost(width, height));
}

const uint8_t* ArchivePassage::sampled_columns(int tile, int step) {
    const size_t position = ed_.tiles.pixel_position[tile];
    if (!file_) {
        return ed_.pool.start() + position;
    }
    const int width    = ed_.tiles.width[tile];
    const int height   = ed_.tiles.height[tile];
    const size_t bytes = tile_bytes(ed_, tile);
    if (columns_.size() < bytes) {
        columns_.resize(bytes);
    }
    // `count` bytes of the tile from `from` on: those the file held at the
    // load, the rest transparent.
    auto read_part = [&](size_t from, size_t count) {
        const size_t start = position + from;
        const size_t held  = start < pixels_held_ ? std::min(count, pixels_held_ - start) : 0;
        size_t got         = 0;
        if (held > 0) {
            file_->seek(pixel_offset_ + static_cast<int64_t>(start), SeekFrom::start);
            got = file_->read(columns_.data() + from, held);
        }
        std::fill(columns_.data() + from + got, columns_.data() + from + count, k_transparent);
    };
    if (reads_columns_apart(width, height, step)) {
        const size_t h = static_cast<size_t>(height);
        for (size_t j = 0; j < sampled_column_count(width, step); ++j) {
            read_part(j * static_cast<size_t>(step) * h, h);
        }
    } else {
        read_part(0, bytes);
    }
    return columns_.data();
}

void ArchivePassage::finish() {
    if (!file_) {
        return;
    }
    std::unique_ptr<DosFile> file = std::move(file_);
    if (ed_.archives.current != held_archive_) {
        // A load made outside the passage left the archive already.
        return;
    }
    file->seek(pixel_offset_, SeekFrom::start);
    const size_t read = file->read(ed_.pool.start(), pixels_held_);
    std::fill(ed_.pool.start() + read, ed_.pool.start() + ed_.pool.used, k_transparent);
    if (read < pixels_held_ && !ed_.archives.damaged[ed_.archives.current]) {
        // The file was cut short since the load: it no longer holds what the
        // load found, and is never written over.
        ed_.archives.trailing.clear();
        mark_damaged(ed_, ed_.archives.current);
    }
}

size_t lay_out_current_archive(Editor& ed) {
    return set_pixel_positions(ed, ed.archives.first[ed.archives.current],
                               ed.archives.last[ed.archives.current]);
}

ArchiveContents current_archive_contents(const Editor& ed, int32_t tile_count_word,
                                         std::span<const uint8_t> pixels) {
    const ArchiveTable& at = ed.archives;
    const int first        = at.first[at.current];
    const int last         = at.last[at.current];
    const size_t n         = static_cast<size_t>(last - first + 1);
    // The bytes the file held after its pixel area follow the new one.
    return {
        .header    = {at.version_word, tile_count_word, first, last},
        .width     = {&ed.tiles.width[first], n},
        .height    = {&ed.tiles.height[first], n},
        .attribute = {&ed.tiles.attribute[first], n},
        .pixels    = pixels,
        .trailing  = at.trailing,
    };
}

int save_current_archive(Editor& ed) {
    if (!ed.archive_changed) {
        return 0;
    }
    ed.archive_changed = false;
    ed.fs.go_home();

    ArchiveTable& at   = ed.archives;
    at.tile_count_word = compute_tile_count_word(ed);

    if (ed.header_refresh) {
        ed.header_refresh = false;
        refresh_archive_headers(ed);
    }

    const int a            = at.current;
    const std::string name = archive_file_name(ed, a);
    show_status(ed, "Updating " + name + "...");

    if (at.first[a] > at.last[a] || at.first[a] >= k_tile_count || at.first[a] < 0) {
        return 0;
    }
    if (at.last[a] >= k_tile_count) {
        at.last[a] = k_tile_count - 1;
    }
    if (at.damaged[a]) {
        // Never write over a file that did not read back whole: what the
        // file holds may be more than what could be shown.
        // Why was said when the archive was read ("Damaged file NAME"); the
        // status line holds 28 characters, and a longer text would run on
        // over the palette strip.
        ed.archive_changed = true;
        show_status(ed, "Not saved: " + name);
        return -1;
    }

    // The pixels are written straight from the pool.
    const ArchiveContents contents = current_archive_contents(
        ed, at.tile_count_word, std::span<const uint8_t>(ed.pool.start(), ed.pool.used));
    const std::vector<uint8_t> tables                   = serialize_archive_tables(contents);
    const std::array<std::span<const uint8_t>, 3> parts = {tables, contents.pixels,
                                                           contents.trailing};

    if (!ed.fs.replace_file_in_parts(name, parts)) {
        // The old file is untouched; the archive stays changed so that the
        // next save tries again.
        ed.archive_changed = true;
        print_text(ed, "SAVE UNSUCCESSFUL!\n");
        show_status(ed, "SAVE UNSUCCESSFUL!");
        return -1;
    }
    // Only after the archive itself is written: its name may lead, through
    // a link, to the name of one of those, which then holds it.
    const std::optional<std::string> gap = write_archives_missing_before(ed, a);
    show_status(ed, gap ? "Not written: " + *gap : name + " updated.");
    return 0;
}

void refresh_archive_headers(Editor& ed) {
    ed.fs.go_home();
    const ArchiveTable& at = ed.archives;
    for (int a = 0; a < at.count; ++a) {
        if (a == at.current || at.damaged[a]) {
            continue;
        }
        auto file = ed.fs.open(archive_file_name(ed, a), OpenMode::write);
        if (!file) {
            continue;
        }
        const std::vector<uint8_t> header = serialize_archive_header(
            {at.version_word, at.tile_count_word, at.first[a], at.last[a]});
        file->write(header.data(), header.size());
    }
}

int resize_tile_room(Editor& ed, int tile, int old_width, int old_height, int new_width,
                     int new_height) {
    if (!tile_in_current_archive(ed, tile)) {
        return -1;
    }
    const int64_t delta =
        static_cast<int64_t>(new_width) * new_height - static_cast<int64_t>(old_width) * old_height;
    if (static_cast<int64_t>(ed.pool.used) + delta > static_cast<int64_t>(ed.pool.size)) {
        return -1;
    }
    const int first = ed.archives.first[ed.archives.current];
    const int last  = ed.archives.last[ed.archives.current];
    size_t offset   = 0;
    for (int t = first; t < tile; ++t) {
        offset += tile_bytes(ed, t);
    }
    uint8_t* pool = ed.pool.start();
    if (delta < 0) {
        size_t from = offset + static_cast<size_t>(-delta);
        std::memmove(pool + offset, pool + from, ed.pool.used - from);
        if (new_width == 0 && new_height == 0) {
            follow_cleared_attribute(ed.undo, tile, ed.tiles.attribute[tile]);
            ed.tiles.attribute[tile] = 0;
        }
    } else if (delta > 0) {
        std::memmove(pool + offset + delta, pool + offset, ed.pool.used - offset);
    }
    for (int t = tile + 1; t <= last; ++t) {
        ed.tiles.pixel_position[t] = static_cast<uint32_t>(ed.tiles.pixel_position[t] + delta);
    }
    ed.pool.used = static_cast<size_t>(static_cast<int64_t>(ed.pool.used) + delta);
    return 0;
}

void fill_edit_buffer(Editor& ed, int tile) {
    EditBuffer& eb     = ed.edit;
    const bool present = tile_in_current_archive(ed, tile);
    eb.width           = present ? ed.tiles.width[tile] : 0;
    eb.height          = present ? ed.tiles.height[tile] : 0;
    std::fill(eb.pixels.begin(), eb.pixels.end(), k_transparent);
    if (eb.width > 0 && eb.height > 0) {
        copy_columns_to_rows(ed.pool.start() + ed.tiles.pixel_position[tile], eb.pixels.data(),
                             eb.width, eb.height);
    }
    eb.state = EditState::clean;

    View& v    = ed.view;
    v.cursor_x = std::max(v.cursor_x, 0);
    v.cursor_y = std::max(v.cursor_y, 0);
    if (v.cursor_x >= eb.width) {
        v.cursor_x = eb.width - 1;
    }
    if (v.cursor_y >= eb.height) {
        v.cursor_y = eb.height - 1;
    }
    update_view_position(ed);
}

int store_edit_buffer(Editor& ed, int tile) {
    EditBuffer& eb         = ed.edit;
    const EditState before = eb.state;
    if (before == EditState::clean) {
        return 0;
    }
    if (before == EditState::edited) {
        eb.state = EditState::clean;
        show_status(ed, "Save current tile?");
        if (!ask_yes_no(ed, EscAnswers::ignored)) {
            return 0;
        }
    }
    if (!tile_in_current_archive(ed, tile)) {
        eb.state = before;
        show_status(ed, no_archive_holds(tile));
        return -1;
    }
    ed.archive_changed = true;

    if (eb.width != ed.tiles.width[tile] || eb.height != ed.tiles.height[tile]) {
        if (resize_tile_room(ed, tile, ed.tiles.width[tile], ed.tiles.height[tile], eb.width,
                             eb.height) != 0) {
            show_status(ed, "OUT OF MEMORY! (cancelled)");
            eb.state = before;
            return -1;
        }
        ed.tiles.width[tile]  = static_cast<int16_t>(eb.width);
        ed.tiles.height[tile] = static_cast<int16_t>(eb.height);
    }
    if (eb.width > 0 && eb.height > 0) {
        copy_rows_to_columns(eb.pixels.data(), ed.pool.start() + ed.tiles.pixel_position[tile],
                             eb.width, eb.height);
    }
    return 0;
}

} // namespace tessery
