#include "edit/region.h"

#include "formats/nearest_colour.h"
#include "platform/keys.h"
#include "screen/display.h"
#include "screen/edit_view.h"
#include "screen/keyboard.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace tessery {

namespace {

constexpr int k_transpose_bound = 480;

inline size_t at(int x, int y) {
    return static_cast<size_t>(x) + static_cast<size_t>(k_grid_pitch) * static_cast<size_t>(y);
}

// The columns i (or rows j) of a region placed at `start` that land inside
// [0, limit): i from `first` up to, not including, `end`.
struct Span {
    int first = 0;
    int end   = 0;
};

Span clip(int start, int count, int limit) {
    return {std::max(0, -start), std::min(count, limit - start)};
}

void mark_edited_and_redraw(Editor& ed) {
    redraw_view(ed);
    ed.edit.state = EditState::edited;
}

// A corner of the marked rectangle: the cursor of an empty tile can stand
// at -1, outside the edit buffer, and a rectangle reaching there must not be
// read or written.
int clamp_column(int x) {
    return std::clamp(x, 0, k_edit_columns - 1);
}
int clamp_row(int y) {
    return std::clamp(y, 0, k_edit_rows - 1);
}

RegionSize copied_region_size(const Editor& ed) {
    return {ed.tools.region_width, ed.tools.region_height};
}

void set_copied_region_size(Editor& ed, RegionSize size) {
    ed.tools.region_width  = size.width;
    ed.tools.region_height = size.height;
}

} // namespace

void copy_region_pixels(const uint8_t* edit_pixels, uint8_t* region, int left, int top,
                        RegionSize size) {
    for (int j = 0; j < size.height; ++j) {
        std::memcpy(region + at(0, j), edit_pixels + at(left, top + j),
                    static_cast<size_t>(size.width));
    }
}

void paste_region_pixels(uint8_t* edit_pixels, int tile_width, int tile_height,
                         const uint8_t* region, RegionSize size, int x, int y) {
    const Span columns = clip(x, size.width, tile_width);
    const Span rows    = clip(y, size.height, tile_height);
    for (int j = rows.first; j < rows.end; ++j) {
        const uint8_t* from = region + at(0, j);
        // Indexed from the row's start: x can lie left of the tile.
        uint8_t* to = edit_pixels + at(0, y + j);
        for (int i = columns.first; i < columns.end; ++i) {
            if (from[i] != k_transparent) {
                to[x + i] = from[i];
            }
        }
    }
}

namespace {

// The palette's entries in order of their green component, entries of one
// green in index order, each with its three components already weighted as
// the eye weighs the three guns (30, 59, 11), side by side in the order the
// search takes them; and where each green value begins. The nearest
// average colour is searched for outwards from the average's green.
struct PaletteByGreen {
    std::array<int32_t, 256> red{};
    std::array<int32_t, 256> green{};
    std::array<int32_t, 256> blue{};
    std::array<uint8_t, 256> index{};
    std::array<int, 257> green_start{};

    explicit PaletteByGreen(const std::array<uint8_t, 768>& rgb) {
        const GreenOrder order(rgb.data());
        green_start = order.start;
        index       = order.entries;
        for (size_t at = 0; at < 256; ++at) {
            const int k = index[at];
            red[at]     = 30 * rgb[3 * k];
            green[at]   = 59 * rgb[3 * k + 1];
            blue[at]    = 11 * rgb[3 * k + 2];
        }
    }
};

// Each entry k scores (30 (red of k - r))^2 + (59 (green of k - g))^2 +
// (11 (blue of k - b))^2 against the average (r, g, b); with 8-bit
// components the sum stays below 2^31. The green term alone is a lower
// bound of the score, so each direction of the search stops once it exceeds
// the best score so far: no entry further out can reach that score, let
// alone tie with it. Among equal scores the lowest index wins.
uint8_t nearest_average(const PaletteByGreen& palette, const std::array<uint8_t, 768>& rgb,
                        uint8_t a, uint8_t b) {
    const int32_t green          = (rgb[3 * a + 1] + rgb[3 * b + 1]) / 2;
    const int32_t red            = 30 * ((rgb[3 * a] + rgb[3 * b]) / 2);
    const int32_t blue           = 11 * ((rgb[3 * a + 2] + rgb[3 * b + 2]) / 2);
    const int32_t green_weighted = 59 * green;
    int32_t best                 = INT32_MAX;
    int best_index               = 256;
    auto try_entry               = [&](int i) {
        const int32_t dg         = palette.green[i] - green_weighted;
        const int32_t green_term = dg * dg;
        if (green_term > best) {
            return false;
        }
        const int32_t dr    = palette.red[i] - red;
        const int32_t db    = palette.blue[i] - blue;
        const int32_t score = dr * dr + green_term + db * db;
        const int k         = palette.index[i];
        if (score < best || (score == best && k < best_index)) {
            best       = score;
            best_index = k;
        }
        return true;
    };
    const int middle = palette.green_start[green];
    for (int i = middle; i < 256 && try_entry(i); ++i) {
    }
    for (int i = middle - 1; i >= 0 && try_entry(i); --i) {
    }
    return static_cast<uint8_t>(best_index);
}

} // namespace

uint8_t nearest_average_colour(const std::array<uint8_t, 768>& rgb, uint8_t a, uint8_t b) {
    return nearest_average(PaletteByGreen(rgb), rgb, a, b);
}

void blend_region_pixels(uint8_t* edit_pixels, int tile_width, int tile_height,
                         const uint8_t* region, RegionSize size, int x, int y,
                         const std::array<uint8_t, 768>& rgb, uint8_t* table) {
    const Span columns = clip(x, size.width, tile_width);
    const Span rows    = clip(y, size.height, tile_height);
    if (columns.first >= columns.end || rows.first >= rows.end) {
        return;
    }
    const PaletteByGreen by_green(rgb);
    // The colours worked out during this paste, k_not_worked_out until
    // then. The table cannot remember an average that is 255 itself (255
    // there means "not known yet"), and without a table it remembers
    // nothing: a large region over a tile of few colours would otherwise
    // search the palette for every one of its pixels. When even this
    // little memory cannot be had, every colour is searched for afresh.
    constexpr uint16_t k_not_worked_out = 0xFFFF;
    std::unique_ptr<uint16_t[]> worked_out(new (std::nothrow) uint16_t[k_transparent_table_bytes]);
    if (worked_out) {
        std::fill_n(worked_out.get(), k_transparent_table_bytes, k_not_worked_out);
    }
    auto average = [&](uint8_t d, uint8_t c) {
        if (!worked_out) {
            return nearest_average(by_green, rgb, d, c);
        }
        uint16_t& known = worked_out[d * 256 + c];
        if (known == k_not_worked_out) {
            known                   = nearest_average(by_green, rgb, d, c);
            worked_out[c * 256 + d] = known;
        }
        return static_cast<uint8_t>(known);
    };
    for (int j = rows.first; j < rows.end; ++j) {
        const uint8_t* from = region + at(0, j);
        uint8_t* to         = edit_pixels + at(0, y + j);
        for (int i = columns.first; i < columns.end; ++i) {
            const uint8_t c = from[i];
            if (c == k_transparent) {
                continue;
            }
            const uint8_t d = to[x + i];
            if (table == nullptr) {
                to[x + i] = average(d, c);
                continue;
            }
            uint8_t v = table[d * 256 + c];
            if (v == k_transparent) {
                v                  = average(d, c);
                table[d * 256 + c] = v;
                table[c * 256 + d] = v;
            }
            to[x + i] = v;
        }
    }
}

void flip_region_x(uint8_t* region, RegionSize size) {
    for (int j = 0; j < size.height; ++j) {
        std::reverse(region + at(0, j), region + at(size.width, j));
    }
}

void flip_region_y(uint8_t* region, RegionSize size) {
    for (int j = 0; j < size.height / 2; ++j) {
        std::swap_ranges(region + at(0, j), region + at(size.width, j),
                         region + at(0, size.height - 1 - j));
    }
}

void transpose_region(uint8_t* region, int columns, int rows) {
    for (int a = 0; a < columns; ++a) {
        for (int b = 0; b < std::min(a, rows); ++b) {
            std::swap(region[at(b, a)], region[at(a, b)]);
        }
    }
}

RegionSize halve_region(uint8_t* region, RegionSize size) {
    const RegionSize half{(size.width + 1) / 2, (size.height + 1) / 2};
    // Pixel (i, j) comes from (2i, 2j), never before it in this order, so
    // every source is read before anything is written over it.
    for (int j = 0; j < half.height; ++j) {
        for (int i = 0; i < half.width; ++i) {
            region[at(i, j)] = region[at(2 * i, 2 * j)];
        }
    }
    return half;
}

RegionSize double_region(uint8_t* region, RegionSize size, int tile_width, int tile_height) {
    const RegionSize twice{std::min(2 * size.width, k_edit_columns),
                           std::min(2 * size.height, k_edit_rows)};
    const int columns = std::min(twice.width, tile_width);
    const int rows    = std::min(twice.height, tile_height);
    // From the bottom-right corner back: pixel (i, j) comes from
    // (i / 2, j / 2), which is never visited before it.
    for (int j = rows - 1; j >= 0; --j) {
        for (int i = columns - 1; i >= 0; --i) {
            region[at(i, j)] = region[at(i / 2, j / 2)];
        }
    }
    return twice;
}

void rotate_tile_pixels(uint8_t* pixels, int width, int height, RotateDirection direction) {
    if (width <= 0 || height <= 0) {
        return;
    }
    switch (direction) {
        case RotateDirection::right:
            for (int y = 0; y < height; ++y) {
                std::rotate(pixels + at(0, y), pixels + at(width - 1, y), pixels + at(width, y));
            }
            break;
        case RotateDirection::left:
            for (int y = 0; y < height; ++y) {
                std::rotate(pixels + at(0, y), pixels + at(1, y), pixels + at(width, y));
            }
            break;
        case RotateDirection::down:
            for (int y = height - 1; y > 0; --y) {
                std::swap_ranges(pixels + at(0, y), pixels + at(width, y), pixels + at(0, y - 1));
            }
            break;
        case RotateDirection::up:
            for (int y = 0; y < height - 1; ++y) {
                std::swap_ranges(pixels + at(0, y), pixels + at(width, y), pixels + at(0, y + 1));
            }
            break;
    }
}

void replace_colour(uint8_t* pixels, int width, int height, uint8_t from, uint8_t to) {
    for (int y = 0; y < height; ++y) {
        std::replace(pixels + at(0, y), pixels + at(width, y), from, to);
    }
}

uint8_t* tile_memory_or_report(Editor& ed) {
    uint8_t* memory = ed.pool.tile_memory();
    if (memory == nullptr) {
        show_status(ed, "Not enough memory for that!");
    }
    return memory;
}

uint8_t* allocate_transparent_table(Editor& ed) {
    if (!ed.tools.transparent_table) {
        ed.tools.transparent_table = ed.platform.allocate(k_transparent_table_bytes);
        if (!ed.tools.transparent_table) {
            show_status(ed, "Not enough memory for table");
            return nullptr;
        }
        clear_transparent_table(ed);
        show_status(ed, "Transparent table allocated");
    }
    return ed.tools.transparent_table.get();
}

void clear_transparent_table(Editor& ed) {
    if (ed.tools.transparent_table) {
        std::memset(ed.tools.transparent_table.get(), k_transparent, k_transparent_table_bytes);
    }
}

namespace {

// The rotate prompt reads one key. The contents move against the arrow; any
// extended key draws the view again, an ordinary key ends the prompt with
// nothing drawn.
KeyUse rotate(Editor& ed, RotateDirection direction) {
    rotate_tile_pixels(ed.edit.pixels.data(), ed.edit.width, ed.edit.height, direction);
    redraw_view(ed);
    return KeyUse::finished;
}
KeyUse rotate_right(Editor& ed) {
    return rotate(ed, RotateDirection::right);
}
KeyUse rotate_left(Editor& ed) {
    return rotate(ed, RotateDirection::left);
}
KeyUse rotate_down(Editor& ed) {
    return rotate(ed, RotateDirection::down);
}
KeyUse rotate_up(Editor& ed) {
    return rotate(ed, RotateDirection::up);
}
KeyUse redraw_unrotated(Editor& ed) {
    redraw_view(ed);
    return KeyUse::finished;
}

// clang-format off
constexpr KeyBinding<Editor> k_rotate_keys[] = {
    {"Left",               extended_keys({key::k_left}),  rotate_right},
    {"Right",              extended_keys({key::k_right}), rotate_left},
    {"Up",                 extended_keys({key::k_up}),    rotate_down},
    {"Down",               extended_keys({key::k_down}),  rotate_up},
    {"other extended key", any_extended_key(),            redraw_unrotated},
};
// clang-format on

} // namespace

KeyUse set_first_point(Editor& ed) {
    if (tile_memory_or_report(ed) == nullptr) {
        return KeyUse::passed;
    }
    ed.tools.first_x = clamp_column(ed.view.cursor_x);
    ed.tools.first_y = clamp_row(ed.view.cursor_y);
    show_status(ed, "1st point set (2 - copy)");
    return KeyUse::passed;
}

KeyUse copy_region(Editor& ed) {
    uint8_t* memory = tile_memory_or_report(ed);
    if (memory == nullptr) {
        return KeyUse::passed;
    }
    const int cursor_x = clamp_column(ed.view.cursor_x);
    const int cursor_y = clamp_row(ed.view.cursor_y);
    const int first_x  = clamp_column(ed.tools.first_x);
    const int first_y  = clamp_row(ed.tools.first_y);
    const int left     = std::min(cursor_x, first_x);
    const int top      = std::min(cursor_y, first_y);
    const RegionSize size{std::max(cursor_x, first_x) - left + 1,
                          std::max(cursor_y, first_y) - top + 1};
    copy_region_pixels(ed.edit.pixels.data(), memory, left, top, size);
    set_copied_region_size(ed, size);
    show_status(ed, "Region copied (3 - paste)");
    return KeyUse::passed;
}

KeyUse paste_region(Editor& ed) {
    const uint8_t* memory = tile_memory_or_report(ed);
    if (memory == nullptr || ed.edit.empty()) {
        return KeyUse::passed;
    }
    paste_region_pixels(ed.edit.pixels.data(), ed.edit.width, ed.edit.height, memory,
                        copied_region_size(ed), ed.view.cursor_x, ed.view.cursor_y);
    mark_edited_and_redraw(ed);
    return KeyUse::passed;
}

KeyUse blended_paste(Editor& ed) {
    const uint8_t* memory = tile_memory_or_report(ed);
    if (memory == nullptr || ed.edit.empty()) {
        return KeyUse::passed;
    }
    uint8_t* table = allocate_transparent_table(ed);
    blend_region_pixels(ed.edit.pixels.data(), ed.edit.width, ed.edit.height, memory,
                        copied_region_size(ed), ed.view.cursor_x, ed.view.cursor_y, ed.palette.rgb,
                        table);
    mark_edited_and_redraw(ed);
    return KeyUse::passed;
}

KeyUse flip_copied_region_x(Editor& ed) {
    if (uint8_t* memory = tile_memory_or_report(ed)) {
        flip_region_x(memory, copied_region_size(ed));
        show_status(ed, "Region flipped x-wise");
    }
    return KeyUse::passed;
}

KeyUse flip_copied_region_y(Editor& ed) {
    if (uint8_t* memory = tile_memory_or_report(ed)) {
        flip_region_y(memory, copied_region_size(ed));
        show_status(ed, "Region flipped y-wise");
    }
    return KeyUse::passed;
}

KeyUse swap_copied_region_xy(Editor& ed) {
    if (uint8_t* memory = tile_memory_or_report(ed)) {
        transpose_region(memory, std::min(ed.edit.width, k_transpose_bound),
                         std::min(ed.edit.height, k_transpose_bound));
        // Tile memory has 512 rows: a region wider than that loses its
        // columns from 512 on rather than reaching past the end.
        set_copied_region_size(
            ed, {ed.tools.region_height, std::min(ed.tools.region_width, k_edit_rows)});
        show_status(ed, "X and Y swapped");
    }
    return KeyUse::passed;
}

KeyUse halve_copied_region(Editor& ed) {
    if (uint8_t* memory = tile_memory_or_report(ed)) {
        set_copied_region_size(ed, halve_region(memory, copied_region_size(ed)));
        show_status(ed, "Region now half-size");
    }
    return KeyUse::passed;
}

KeyUse double_copied_region(Editor& ed) {
    if (uint8_t* memory = tile_memory_or_report(ed)) {
        set_copied_region_size(
            ed, double_region(memory, copied_region_size(ed), ed.edit.width, ed.edit.height));
        show_status(ed, "Region now double-size");
    }
    return KeyUse::passed;
}

KeyUse rotate_tile(Editor& ed) {
    if (ed.edit.empty()) {
        return KeyUse::passed;
    }
    show_status(ed, "Rotate tile (Use arrows)");
    dispatch_key(k_rotate_keys, ed, read_key_press(ed));
    ed.edit.state = EditState::edited;
    clear_status_line(ed, ed.colours.status_background);
    return KeyUse::consumed;
}

KeyUse colour_replace(Editor& ed) {
    if (const auto from = pixel_under_cursor(ed)) {
        replace_colour(ed.edit.pixels.data(), ed.edit.width, ed.edit.height, *from,
                       ed.current_colour);
    }
    mark_edited_and_redraw(ed);
    return KeyUse::passed;
}

} // namespace tessery
