#include "browser/tile_moves.h"

#include "archive/tile_archive.h"
#include "import/capture_list.h"

#include "platform/speaker_tone.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tessery {

namespace {

// The origin given to the emptied last tile of all: no tile number, so the
// renumbering never sends a map reference to it.
constexpr int16_t k_no_origin = -1;

int archive_last(const Editor& ed) {
    return ed.archives.last[ed.archives.current];
}

// Everything a tile carries when it moves, pixel position aside.
struct CarriedTile {
    int16_t width      = 0;
    int16_t height     = 0;
    uint32_t attribute = 0;
    int16_t origin     = 0;
    std::array<char, 17> name{};
};

CarriedTile carried(const Editor& ed, int t) {
    return {ed.tiles.width[t], ed.tiles.height[t], ed.tiles.attribute[t], ed.tiles.origin[t],
            ed.tiles.name[t]};
}

void put_carried(Editor& ed, int t, const CarriedTile& c) {
    ed.tiles.width[t]     = c.width;
    ed.tiles.height[t]    = c.height;
    ed.tiles.attribute[t] = c.attribute;
    ed.tiles.origin[t]    = c.origin;
    ed.tiles.name[t]      = c.name;
}

void copy_tile_entry(Editor& ed, int from, int to) {
    put_carried(ed, to, carried(ed, from));
    ed.tiles.pixel_position[to] = ed.tiles.pixel_position[from];
}

// Makes the archive holding the tile current; false when the archive in
// memory could not be left or no archive holds the tile, the refusal
// saying which.
bool load_for_move(Editor& ed, int tile) {
    if (load_archive_of_tile(ed, tile) == k_archive_kept) {
        return false;
    }
    if (!tile_in_current_archive(ed, tile)) {
        ed.archives.refusal = no_archive_holds(tile);
        return false;
    }
    return true;
}

// Keeps a tile whose pixels leave the pool so that it can be put back: its
// entries here, its pixels in the scratch area.
struct KeptTile {
    CarriedTile entry;
    size_t bytes = 0;
};

KeptTile keep_tile(Editor& ed, int t) {
    KeptTile kept{carried(ed, t), tile_bytes(ed, t)};
    std::memcpy(ed.edit.pixels.data(), ed.pool.start() + ed.tiles.pixel_position[t], kept.bytes);
    return kept;
}

// Puts a kept tile back at t, which is empty and laid out now. Its room was
// in the pool before, so it can be made again.
void put_back(Editor& ed, int t, const KeptTile& kept) {
    if (resize_tile_room(ed, t, 0, 0, kept.entry.width, kept.entry.height) != 0) {
        return;
    }
    put_carried(ed, t, kept.entry);
    std::memcpy(ed.pool.start() + ed.tiles.pixel_position[t], ed.edit.pixels.data(), kept.bytes);
}

// The flags a move sets, as they were before it, to be put back when it is
// undone.
struct Flags {
    bool names_changed;
    bool archive_changed;
    bool header_refresh;
    int32_t tile_count_word;
};

Flags flags_of(const Editor& ed) {
    return {ed.names_changed, ed.archive_changed, ed.header_refresh, ed.archives.tile_count_word};
}

// After an undo the archive holds what it held before the move. A header
// refresh that the failed save made has written the other archives' headers
// with the tile count word of the move: they are written again at once with
// the word as the editor knew it before the move, since no save may come to
// do it.
void restore_flags(Editor& ed, const Flags& before, bool refreshed) {
    ed.names_changed            = before.names_changed;
    ed.archive_changed          = before.archive_changed;
    ed.header_refresh           = before.header_refresh;
    ed.archives.tile_count_word = before.tile_count_word;
    if (refreshed) {
        refresh_archive_headers(ed);
    }
}

// Exchanges tiles lo < hi of the current archive: the pool then holds hi's
// pixels, the tiles between, lo's pixels, in the room the three used.
void exchange_tiles(Editor& ed, int lo, int hi) {
    uint8_t* pool         = ed.pool.start();
    uint8_t* scratch      = ed.edit.pixels.data();
    uint8_t* base         = pool + ed.tiles.pixel_position[lo];
    const size_t size_lo  = tile_bytes(ed, lo);
    const size_t size_hi  = tile_bytes(ed, hi);
    uint8_t* middle_start = base + size_lo;
    const size_t middle   = static_cast<size_t>(pool + ed.tiles.pixel_position[hi] - middle_start);
    uint8_t* hi_start     = middle_start + middle;

    if (size_lo >= size_hi) {
        switch_speaker(ed.platform, true);
        std::memcpy(scratch, base, size_lo);
        switch_speaker(ed.platform, false);
        std::memmove(base, hi_start, size_hi);
        switch_speaker(ed.platform, true);
        std::memmove(base + size_hi, middle_start, middle);
        switch_speaker(ed.platform, false);
        std::memcpy(base + size_hi + middle, scratch, size_lo);
    } else {
        switch_speaker(ed.platform, true);
        std::memcpy(scratch, hi_start, size_hi);
        switch_speaker(ed.platform, false);
        std::memmove(hi_start + size_hi - size_lo, base, size_lo);
        switch_speaker(ed.platform, true);
        std::memmove(base + size_hi, middle_start, middle);
        switch_speaker(ed.platform, false);
        std::memcpy(base, scratch, size_hi);
    }

    const CarriedTile low = carried(ed, lo);
    put_carried(ed, lo, carried(ed, hi));
    put_carried(ed, hi, low);
    for (int t = lo + 1; t <= hi; ++t) {
        ed.tiles.pixel_position[t] =
            ed.tiles.pixel_position[t - 1] + static_cast<uint32_t>(tile_bytes(ed, t - 1));
    }
}

// A move made and written: the capture records go with their tiles.
MoveOutcome records_follow(Editor& ed, const std::function<int32_t(int32_t)>& renumbered) {
    return move_capture_records(ed, renumbered) ? MoveOutcome::moved : MoveOutcome::list_kept;
}

bool in_current_archive(const Editor& ed, int first, int last) {
    return tile_in_current_archive(ed, first) && tile_in_current_archive(ed, last);
}

} // namespace

MoveOutcome swap_tiles(Editor& ed, int p, int q) {
    program_speaker_tone(ed.platform);
    if (p == q) {
        return MoveOutcome::unchanged;
    }
    const int lo = std::min(p, q);
    const int hi = std::max(p, q);
    if (lo < 0 || hi >= k_tile_count) {
        return MoveOutcome::past_last_tile;
    }
    if (!load_for_move(ed, lo)) {
        return MoveOutcome::archive_kept;
    }
    if (!tile_in_current_archive(ed, hi)) {
        return MoveOutcome::two_archives;
    }
    const Flags before = flags_of(ed);
    exchange_tiles(ed, lo, hi);
    ed.names_changed   = true;
    ed.archive_changed = true;
    if (save_current_archive(ed) != 0) {
        exchange_tiles(ed, lo, hi);
        restore_flags(ed, before, false);
        return MoveOutcome::undone;
    }
    swap_histories(ed.undo, lo, hi);
    return records_follow(ed, [lo, hi](int32_t t) { return t == lo ? hi : t == hi ? lo : t; });
}

MoveOutcome swap_ranges(Editor& ed, int first_mark, int second_mark, int d) {
    const int lo = std::min(first_mark, second_mark);
    const int n  = std::max(first_mark, second_mark) - lo;
    if (lo < 0 || d < 0 || d + n >= k_tile_count) {
        return MoveOutcome::past_last_tile;
    }
    if (!load_for_move(ed, lo)) {
        return MoveOutcome::archive_kept;
    }
    if (!in_current_archive(ed, lo, lo + n) || !in_current_archive(ed, d, d + n)) {
        return MoveOutcome::two_archives;
    }
    const Flags before = flags_of(ed);
    bool swapped       = false;
    for (int k = 0; k <= n; ++k) {
        program_speaker_tone(ed.platform);
        if (lo + k != d + k) {
            exchange_tiles(ed, std::min(lo, d) + k, std::max(lo, d) + k);
            swapped = true;
        }
    }
    if (!swapped) {
        return MoveOutcome::unchanged;
    }
    ed.names_changed   = true;
    ed.archive_changed = true;
    if (save_current_archive(ed) != 0) {
        // Each swap undoes itself, so the same swaps the other way round
        // undo them all.
        for (int k = n; k >= 0; --k) {
            exchange_tiles(ed, std::min(lo, d) + k, std::max(lo, d) + k);
        }
        restore_flags(ed, before, false);
        return MoveOutcome::undone;
    }
    for (int k = 0; k <= n; ++k) {
        if (lo + k != d + k) {
            swap_histories(ed.undo, std::min(lo, d) + k, std::max(lo, d) + k);
        }
    }
    return records_follow(ed, [lo, n, d](int32_t t) {
        for (int k = 0; k <= n; ++k) {
            const int a = std::min(lo, d) + k;
            const int b = std::max(lo, d) + k;
            t           = t == a ? b : t == b ? a : t;
        }
        return t;
    });
}

MoveOutcome insert_tile(Editor& ed, int d) {
    if (d < 0 || d >= k_tile_count || !load_for_move(ed, d)) {
        return MoveOutcome::archive_kept;
    }
    const int last      = archive_last(ed);
    const Flags before  = flags_of(ed);
    const KeptTile lost = keep_tile(ed, last);
    resize_tile_room(ed, last, ed.tiles.width[last], ed.tiles.height[last], 0, 0);
    for (int t = last; t > d; --t) {
        copy_tile_entry(ed, t - 1, t);
    }
    ed.tiles.width[d]     = 0;
    ed.tiles.height[d]    = 0;
    ed.tiles.attribute[d] = 0;
    ed.tiles.name[d]      = {};
    ed.names_changed      = true;
    ed.header_refresh     = true;
    ed.archive_changed    = true;
    if (save_current_archive(ed) != 0) {
        for (int t = d; t < last; ++t) {
            put_carried(ed, t, carried(ed, t + 1));
        }
        ed.tiles.width[last]  = 0;
        ed.tiles.height[last] = 0;
        lay_out_current_archive(ed);
        put_back(ed, last, lost);
        restore_flags(ed, before, true);
        return MoveOutcome::undone;
    }
    shift_histories(ed.undo, d, last - 1, 1);
    return records_follow(ed, [d, last](int32_t t) {
        return t == last ? -1 : t >= d && t < last ? t + 1 : t;
    });
}

MoveOutcome delete_tile(Editor& ed, int d) {
    if (d < 0 || d >= k_tile_count || !load_for_move(ed, d)) {
        return MoveOutcome::archive_kept;
    }
    const int last         = archive_last(ed);
    const Flags before     = flags_of(ed);
    const KeptTile deleted = keep_tile(ed, d);
    resize_tile_room(ed, d, ed.tiles.width[d], ed.tiles.height[d], 0, 0);
    for (int t = d; t < last; ++t) {
        copy_tile_entry(ed, t + 1, t);
    }
    ed.tiles.width[last]     = 0;
    ed.tiles.height[last]    = 0;
    ed.tiles.attribute[last] = 0;
    ed.tiles.name[last]      = {};
    ed.tiles.origin[last]    = last + 1 < k_tile_count ? ed.tiles.origin[last + 1] : k_no_origin;
    ed.tiles.pixel_position[last] = static_cast<uint32_t>(ed.pool.used);
    ed.names_changed              = true;
    ed.header_refresh             = true;
    ed.archive_changed            = true;
    if (save_current_archive(ed) != 0) {
        for (int t = last; t > d; --t) {
            put_carried(ed, t, carried(ed, t - 1));
        }
        ed.tiles.width[d]  = 0;
        ed.tiles.height[d] = 0;
        lay_out_current_archive(ed);
        put_back(ed, d, deleted);
        restore_flags(ed, before, true);
        return MoveOutcome::undone;
    }
    shift_histories(ed.undo, d + 1, last, -1);
    return records_follow(ed, [d, last](int32_t t) {
        return t == d ? -1 : t > d && t <= last ? t - 1 : t;
    });
}

MoveOutcome empty_tile_in_place(Editor& ed, int d) {
    if (d < 0 || d >= k_tile_count || !load_for_move(ed, d)) {
        return MoveOutcome::archive_kept;
    }
    const Flags before  = flags_of(ed);
    const KeptTile kept = keep_tile(ed, d);
    resize_tile_room(ed, d, ed.tiles.width[d], ed.tiles.height[d], 0, 0);
    ed.tiles.width[d]  = 0;
    ed.tiles.height[d] = 0;
    ed.archive_changed = true;
    if (save_current_archive(ed) != 0) {
        put_back(ed, d, kept);
        restore_flags(ed, before, false);
        return MoveOutcome::undone;
    }
    return MoveOutcome::moved;
}

MoveOutcome toggle_pay_mark(Editor& ed, int tile) {
    if (tile < 0 || tile >= k_tile_count || !load_for_move(ed, tile)) {
        return MoveOutcome::archive_kept;
    }
    ed.tiles.attribute[tile] ^= k_pay_mark;
    ed.archive_changed = true;
    return MoveOutcome::moved;
}

MoveOutcome delete_pay_marked_tiles(Editor& ed) {
    for (int t = 0; t < k_tile_count; ++t) {
        if ((ed.tiles.attribute[t] & k_pay_mark) == 0) {
            continue;
        }
        // Loading the next archive writes the one left.
        if (!load_for_move(ed, t)) {
            return MoveOutcome::archive_kept;
        }
        if ((ed.tiles.attribute[t] & k_pay_mark) == 0) {
            continue;
        }
        ed.tiles.attribute[t] &= ~k_pay_mark;
        if (ed.tiles.width[t] != 0 || ed.tiles.height[t] != 0) {
            resize_tile_room(ed, t, ed.tiles.width[t], ed.tiles.height[t], 0, 0);
            ed.tiles.width[t]  = 0;
            ed.tiles.height[t] = 0;
        }
        ed.archive_changed = true;
    }
    return save_current_archive(ed) == 0 ? MoveOutcome::moved : MoveOutcome::not_saved;
}

} // namespace tessery
