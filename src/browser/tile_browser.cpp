#include "browser/tile_browser.h"

#include "archive/map_renumbering.h"
#include "archive/tile_archive.h"
#include "browser/browser_geometry.h"
#include "browser/tile_moves.h"
#include "import/capture_list.h"
#include "platform/keys.h"
#include "screen/display.h"
#include "screen/edit_view.h"
#include "screen/key_bindings.h"
#include "screen/keyboard.h"
#include "screen/prompts.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

namespace tessery {

namespace {

constexpr int k_browser_line_width = 512;
constexpr int k_edit_line_width    = 1024;
constexpr int k_browser_lines      = 400;
constexpr int k_screen_width       = 320;
// The line compare of the browser: 0x190 = 400, below the last scan line,
// so that no split shows.
constexpr int k_browser_line_compare = 0x190;
// Bit 0 of the maximum scan line register: in mode 0x13 each display row is
// shown on two scan lines; cleared, on one.
constexpr uint8_t k_row_doubling = 0x01;

// One opening of the browser: what the keys work on.
struct BrowserRun {
    Editor& ed;
    int start;
    int top      = 0;
    int selected = 0;
    // Keys 1 and 2, and the first Space; -1 when not set.
    int first_mark        = -1;
    int second_mark       = -1;
    int pick              = -1;
    uint8_t cursor_colour = 0;
    // What the browser returns once Enter or Esc finished it.
    int result = 0;

    GridLayout grid() const { return grid_layout(ed.browser.zoom); }
};

void new_cursor_colour(BrowserRun& run) {
    run.cursor_colour = static_cast<uint8_t>(run.ed.random.next() & 0xFF);
}

// The cursor frame: an XOR outline of the selected cell. Drawing it again
// erases it.
void xor_cursor_frame(BrowserRun& run) {
    const GridLayout g = run.grid();
    const int i        = run.selected - run.top;
    const int x        = (i % g.columns) * g.cell_width;
    const int y        = (i / g.columns) * g.cell_height;
    xor_frame(run.ed, x, y, x + g.cell_width - 1, y + g.cell_height - 1, run.cursor_colour);
}

void clear_marks(BrowserRun& run) {
    run.first_mark  = -1;
    run.second_mark = -1;
    run.pick        = -1;
}

// Tile pixels go straight into display memory, one plane selection per
// screen column: every line of a column lies in the same plane.
void draw_thumbnail(Editor& ed, ArchivePassage& passage, int tile, int x, int y, int cell_width) {
    const int w           = ed.tiles.width[tile];
    const int h           = ed.tiles.height[tile];
    const int s           = thumbnail_step(w, h, cell_width);
    const uint8_t* pixels = passage.sampled_columns(tile, s);
    for (int j = 0; j * s < w; ++j) {
        const int column = x + j;
        ed.vga.set_plane_mask(static_cast<uint8_t>(1u << (column & 3)));
        const uint8_t* source = pixels + static_cast<size_t>(j) * s * h;
        for (int k = 0; k * s < h; ++k) {
            const int line = y + 2 * k;
            ed.vga.write_byte(static_cast<uint32_t>((column + line * k_browser_line_width) >> 2),
                              source[k * s]);
            if (k * s + s / 2 < h) {
                ed.vga.write_byte(
                    static_cast<uint32_t>((column + (line + 1) * k_browser_line_width) >> 2),
                    source[k * s + s / 2]);
            }
        }
    }
}

// A two-pixel staircase between the last tile of one archive and the first
// of the next, whose cell is at (x, y).
void draw_archive_boundary(Editor& ed, int x, int y, int cell_height) {
    const uint8_t colour = ed.colours.text;
    if (x > 2) {
        xor_frame(ed, x - 2, y, x - 1, y + cell_height - 1, colour);
        xor_frame(ed, 0, y + cell_height - 2, x - 3, y + cell_height - 1, colour);
    }
    if (y > 2) {
        xor_frame(ed, std::max(x, 2) - 2, y - 2, k_screen_width - 1, y - 1, colour);
    }
}

void draw_pay_mark_view_cell(Editor& ed, int tile, int x, int y, const GridLayout& g) {
    const int zoom = ed.browser.zoom;
    if ((ed.tiles.attribute[tile] & k_pay_mark) != 0) {
        // A checkerboard of single pixels: planes 0 and 2 on even lines, 1
        // and 3 on odd ones.
        band_fill(ed, x, y, x + g.cell_width, y + g.cell_height, ed.colours.text, 0x55, 0xAA);
        const int px = x + (32 >> zoom) - 11;
        const int py = y + (64 >> zoom) - 3;
        draw_text(ed, px, py, ed.colours.background, k_text_transparent, "Pay");
        draw_text(ed, px - 1, py - 1, ed.colours.text, k_text_transparent, "Pay");
    }
    char count[16];
    std::snprintf(count, sizeof count, "%ld", static_cast<long>(ed.tiles.use_count[tile]));
    draw_text(ed, x, y, ed.colours.text, ed.colours.background, count);
}

void redraw(BrowserRun& run) {
    draw_browser_grid(run.ed, run.top);
}

void redraw_with_frame(BrowserRun& run) {
    redraw(run);
    xor_cursor_frame(run);
}

// What a move that did not go through says on the status line; nothing for
// one that did.
void report(Editor& ed, MoveOutcome outcome) {
    switch (outcome) {
        case MoveOutcome::moved:
        case MoveOutcome::unchanged:
            break;
        case MoveOutcome::two_archives:
            show_status(ed, "Tiles of two archives: no swap");
            break;
        case MoveOutcome::past_last_tile:
            show_status(ed, "Range runs past tile 6143");
            break;
        case MoveOutcome::archive_kept:
            show_status(ed, ed.archives.refusal);
            break;
        case MoveOutcome::undone:
            show_status(ed, "SAVE UNSUCCESSFUL! Move undone.");
            break;
        case MoveOutcome::not_saved:
            show_status(ed, "SAVE UNSUCCESSFUL!");
            break;
        case MoveOutcome::list_kept:
            show_status(ed, "Cannot write " + std::string(k_capture_list_name));
            break;
    }
}

// ------------------------------------------------------------ the keys

KeyUse choose_selected(BrowserRun& run) {
    run.result = run.selected;
    return KeyUse::finished;
}

KeyUse go_back(BrowserRun& run) {
    run.result = run.start;
    return KeyUse::finished;
}

void set_zoom(BrowserRun& run, int zoom) {
    run.ed.browser.zoom = zoom;
    run.top             = top_tile_for(run.selected, zoom);
    redraw_with_frame(run);
}

KeyUse zoom_in(BrowserRun& run) {
    if (run.ed.browser.zoom < k_browser_zooms - 1) {
        set_zoom(run, run.ed.browser.zoom + 1);
    }
    return KeyUse::consumed;
}

KeyUse zoom_out(BrowserRun& run) {
    if (run.ed.browser.zoom > 0) {
        set_zoom(run, run.ed.browser.zoom - 1);
    }
    return KeyUse::consumed;
}

KeyUse set_first_mark(BrowserRun& run) {
    run.first_mark = run.selected;
    return KeyUse::consumed;
}

KeyUse set_second_mark(BrowserRun& run) {
    run.second_mark = run.selected;
    return KeyUse::consumed;
}

KeyUse swap_marked_range(BrowserRun& run) {
    if (run.first_mark >= 0 && run.second_mark >= 0) {
        const MoveOutcome outcome =
            swap_ranges(run.ed, run.first_mark, run.second_mark, run.selected);
        if (move_made(outcome)) {
            redraw_with_frame(run);
        }
        report(run.ed, outcome);
    }
    clear_marks(run);
    return KeyUse::consumed;
}

KeyUse space(BrowserRun& run) {
    Editor& ed = run.ed;
    if (ed.browser.pay_mark_view) {
        const MoveOutcome outcome = toggle_pay_mark(ed, run.selected);
        redraw_with_frame(run);
        report(ed, outcome);
        return KeyUse::consumed;
    }
    if (run.pick < 0) {
        run.pick = run.selected;
        return KeyUse::consumed;
    }
    const MoveOutcome outcome = swap_tiles(ed, run.pick, run.selected);
    clear_marks(run);
    // The swapped thumbnails are shown where they went.
    if (move_made(outcome)) {
        redraw_with_frame(run);
    }
    report(ed, outcome);
    return KeyUse::consumed;
}

// clang-format off
constexpr KeyBinding<BrowserRun> k_browser_keys[] = {
    {"Enter", ordinary_keys({key::k_enter}), choose_selected},
    {"Esc",   ordinary_keys({key::k_esc}),   go_back},
    {"*",     ordinary_keys({'*'}),          zoom_in},
    {"/",     ordinary_keys({'/'}),          zoom_out},
    {"1",     ordinary_keys({'1'}),          set_first_mark},
    {"2",     ordinary_keys({'2'}),          set_second_mark},
    {"3",     ordinary_keys({'3'}),          swap_marked_range},
    {"Space", ordinary_keys({key::k_space}), space},
};
// clang-format on

KeyUse switch_pay_mark_view(BrowserRun& run) {
    Editor& ed               = run.ed;
    ed.browser.pay_mark_view = !ed.browser.pay_mark_view;
    if (ed.browser.pay_mark_view) {
        count_tile_uses(ed);
    }
    redraw(run);
    return KeyUse::consumed;
}

KeyUse delete_pay_marked(BrowserRun& run) {
    Editor& ed = run.ed;
    band_fill(ed, 0, 0, k_screen_width - 1, 7, ed.colours.background, 0xFF, 0xFF);
    draw_text(ed, 0, 0, ed.colours.text, k_text_xor, "DELETE ALL REGISTERED TILES NOW?");
    MoveOutcome outcome = MoveOutcome::unchanged;
    if (ask_yes_no(ed, EscAnswers::ignored)) {
        band_fill(ed, 0, 0, k_screen_width - 1, 15, ed.colours.background, 0xFF, 0xFF);
        draw_text(ed, 0, 0, ed.colours.text, k_text_xor, "DELETING!!!  Now you've done it!");
        draw_text(ed, 0, 8, ed.colours.text, k_text_xor, "(Have a nice day)");
        outcome = delete_pay_marked_tiles(ed);
    }
    redraw(run);
    report(ed, outcome);
    return KeyUse::consumed;
}

KeyUse re_grab_marked_range(BrowserRun& run) {
    Editor& ed = run.ed;
    if (run.first_mark < 0 || run.second_mark < 0) {
        return KeyUse::consumed;
    }
    if (run.first_mark > run.second_mark) {
        std::swap(run.first_mark, run.second_mark);
    }
    const ReGrabReport report = re_grab_tiles(ed, run.first_mark, run.second_mark);
    // The pictures loaded put their own colours into the adapter.
    ed.vga.load_palette(ed.palette.rgb.data());
    redraw(run);
    if (const std::string message = re_grab_message(report); !message.empty()) {
        show_status(ed, message);
    }
    return KeyUse::consumed;
}

KeyUse insert_here(BrowserRun& run) {
    const MoveOutcome outcome = insert_tile(run.ed, run.selected);
    redraw(run);
    report(run.ed, outcome);
    return KeyUse::consumed;
}

KeyUse delete_here(BrowserRun& run) {
    const MoveOutcome outcome = run.ed.browser.pay_mark_view
                                    ? empty_tile_in_place(run.ed, run.selected)
                                    : delete_tile(run.ed, run.selected);
    redraw(run);
    report(run.ed, outcome);
    return KeyUse::consumed;
}

KeyUse cursor_left(BrowserRun& run) {
    if (run.selected > 0) {
        --run.selected;
    }
    return KeyUse::consumed;
}

KeyUse cursor_right(BrowserRun& run) {
    if (run.selected < k_tile_count - 1) {
        ++run.selected;
    }
    return KeyUse::consumed;
}

KeyUse cursor_up(BrowserRun& run) {
    const int cols = run.grid().columns;
    if (run.selected >= cols) {
        run.selected -= cols;
    }
    return KeyUse::consumed;
}

KeyUse cursor_down(BrowserRun& run) {
    const int cols = run.grid().columns;
    if (run.selected < k_tile_count - cols) {
        run.selected += cols;
    }
    return KeyUse::consumed;
}

KeyUse page_up(BrowserRun& run) {
    const GridLayout g = run.grid();
    if (run.selected >= g.columns) {
        run.selected = std::max(run.selected - g.per_screen, 0);
    }
    return KeyUse::consumed;
}

KeyUse page_down(BrowserRun& run) {
    const GridLayout g = run.grid();
    if (run.selected < k_tile_count - g.columns) {
        run.selected = std::min(run.selected + g.per_screen, k_tile_count - 1);
    }
    return KeyUse::consumed;
}

// clang-format off
constexpr KeyBinding<BrowserRun> k_browser_extended_keys[] = {
    {"Alt-R",  extended_keys({key::k_alt_r}),  switch_pay_mark_view},
    {"Alt-D",  extended_keys({key::k_alt_d}),  delete_pay_marked},
    {"Alt-U",  extended_keys({key::k_alt_u}),  re_grab_marked_range},
    {"Insert", extended_keys({key::k_insert}), insert_here},
    {"Delete", extended_keys({key::k_delete}), delete_here},
    {"Left",   extended_keys({key::k_left}),   cursor_left},
    {"Right",  extended_keys({key::k_right}),  cursor_right},
    {"Up",     extended_keys({key::k_up}),     cursor_up},
    {"Down",   extended_keys({key::k_down}),   cursor_down},
    {"PgUp",   extended_keys({key::k_pgup}),   page_up},
    {"PgDn",   extended_keys({key::k_pgdn}),   page_down},
};
// clang-format on

// After an extended key: the grid follows the selected tile a row at a
// time.
void scroll(BrowserRun& run) {
    if (run.selected < run.top || run.selected >= run.top + run.grid().per_screen) {
        run.top = scrolled_top(run.top, run.selected, run.ed.browser.zoom);
        redraw(run);
    }
}

// The frame blinks and changes colour while no key is waiting.
void blink_until_key(BrowserRun& run) {
    Platform& platform = run.ed.platform;
    while (!platform.key_waiting()) {
        platform.wait_retrace();
        xor_cursor_frame(run);
        new_cursor_colour(run);
        platform.wait_retrace();
        xor_cursor_frame(run);
    }
}

} // namespace

void browser_screen_setup(Editor& ed) {
    Vga& vga = ed.vga;
    set_line_compare(ed, k_browser_line_compare);
    set_display_start(ed, 0);
    ed.display.line_width = k_browser_line_width;
    write_crtc(vga, vga_reg::k_max_scan_line,
               read_crtc(vga, vga_reg::k_max_scan_line) & ~k_row_doubling);
    write_crtc(vga, vga_reg::k_offset, static_cast<uint8_t>(ed.display.line_width / 8));
    ed.display.status_row   = k_browser_status_row;
    ed.display.status_width = k_screen_width;
}

void browser_screen_restore(Editor& ed) {
    Vga& vga              = ed.vga;
    ed.display.line_width = k_edit_line_width;
    write_crtc(vga, vga_reg::k_max_scan_line,
               read_crtc(vga, vga_reg::k_max_scan_line) | k_row_doubling);
    write_crtc(vga, vga_reg::k_offset, static_cast<uint8_t>(ed.display.line_width / 8));
    ed.display.status_row   = Display{}.status_row;
    ed.display.status_width = Display{}.status_width;
}

void draw_browser_grid(Editor& ed, int top) {
    const GridLayout g = grid_layout(ed.browser.zoom);
    ed.vga.set_plane_mask(0x0F);
    ed.vga.fill(0, 0, k_browser_lines * k_browser_line_width / 4);

    // The archives the grid passes through on its way to the one its last
    // cell shows are read only as far as their thumbnails need, where that
    // reads less than the whole pixel area.
    const int last_shown = top + g.per_screen - 1;
    ArchivePassage passage(ed, [&](int index) {
        const ArchiveTable& at = ed.archives;
        if (last_shown <= at.last[index]) {
            return false;
        }
        size_t cost = 0;
        for (int t = std::max(top, at.first[index]); t <= at.last[index]; ++t) {
            const int w = ed.tiles.width[t];
            const int h = ed.tiles.height[t];
            if (w != 0 && h != 0) {
                cost += ArchivePassage::sampled_read_cost(w, h, thumbnail_step(w, h, g.cell_width));
            }
        }
        return cost < ed.pool.used;
    });

    // An archive that cannot be left (its changes could not be written)
    // stays; the tiles of the others are then not shown.
    bool kept = passage.load_archive_of_tile(top) == k_archive_kept;
    for (int i = 0; i < g.per_screen; ++i) {
        const int t      = top + i;
        const int x      = (i % g.columns) * g.cell_width;
        const int y      = (i / g.columns) * g.cell_height;
        const int before = ed.archives.current;
        if (!kept) {
            kept = passage.load_archive_of_tile(t) == k_archive_kept;
        }
        if (ed.archives.current != before) {
            draw_archive_boundary(ed, x, y, g.cell_height);
        }
        if (tile_in_current_archive(ed, t) && ed.tiles.width[t] != 0 && ed.tiles.height[t] != 0) {
            draw_thumbnail(ed, passage, t, x, y, g.cell_width);
        }
        if (ed.browser.pay_mark_view) {
            draw_pay_mark_view_cell(ed, t, x, y, g);
        }
    }
    passage.finish();
}

int run_tile_browser(Editor& ed, int start) {
    BrowserRun run{ed, start};
    browser_screen_setup(ed);
    run.top = top_tile_for(start, ed.browser.zoom);
    redraw(run);
    new_cursor_colour(run);
    run.selected = start;
    clear_marks(run);

    // Ordinary keys leave the frame drawn; before an extended key it is
    // erased, and drawn again after the grid has scrolled.
    for (;;) {
        xor_cursor_frame(run);
        for (;;) {
            blink_until_key(run);
            const KeyPress k = read_key_press(ed);
            if (!k.extended) {
                if (dispatch_key(k_browser_keys, run, k) == KeyUse::finished) {
                    browser_screen_restore(ed);
                    return run.result;
                }
                continue;
            }
            xor_cursor_frame(run);
            dispatch_key(k_browser_extended_keys, run, k);
            scroll(run);
            break;
        }
    }
}

KeyUse open_tile_browser(Editor& ed) {
    if (store_edit_buffer(ed, ed.current_tile) != 0) {
        // The edit buffer still holds changes the tile could not take; the
        // browser would use it as scratch space.
        return KeyUse::consumed;
    }
    save_current_archive(ed);
    const int start     = ed.current_tile;
    ed.edit_buffer_lent = true;
    const int tile      = run_tile_browser(ed, start);

    ed.current_tile = tile;
    bool refused    = false;
    if (load_archive_of_tile(ed, tile) == k_archive_kept) {
        // The archive in memory holds changes that could not be written:
        // stay in it, on the tile that was being edited if it is there,
        // otherwise on its tile nearest to the one chosen.
        const int a     = ed.archives.current;
        ed.current_tile = tile_in_current_archive(ed, start)
                              ? start
                              : std::clamp(tile, ed.archives.first[a], ed.archives.last[a]);
        refused         = true;
    }
    fill_edit_buffer(ed, ed.current_tile);
    ed.edit_buffer_lent = false;
    set_up_edit_screen(ed);
    if (refused) {
        show_status(ed, ed.archives.refusal);
    } else if (!tile_in_current_archive(ed, ed.current_tile)) {
        show_status(ed, no_archive_holds(ed.current_tile));
    } else {
        report_damaged_archive(ed);
    }
    return KeyUse::consumed;
}

} // namespace tessery
