#include "app/startup.h"

#include "app/key_dispatch.h"
#include "archive/map_renumbering.h"
#include "archive/names_header.h"
#include "archive/tile_archive.h"
#include "edit/mouse.h"
#include "edit/undo.h"
#include "platform/keys.h"
#include "screen/display.h"
#include "screen/edit_view.h"
#include "screen/keyboard.h"
#include "screen/palette_file.h"
#include "screen/prompts.h"

#include "app/help_screen.h"
#include "app/missing_art.h"
#include "app/signal_ending.h"

#include <string>

namespace tessery {

namespace {

const std::string k_rule(78, '-');

void show_notice(Editor& ed) {
    print_text(ed, k_rule + "\n");
    print_text(ed, " Tessery 7/24/96: the tile art editor\n");
    print_text(ed, " Edits the tile archives, palette and tile names of the current directory.\n");
    print_text(ed, " Esc then Y quits; changed tiles and archives are saved on the way.\n");
    print_text(ed, " F1 in the edit view shows the keys.\n");
    print_text(ed, k_rule + "\n");
    print_text(ed, "Press any key to start.\n");
    // An extended key is taken whole, so its scan code does not reach the
    // main loop as a character.
    read_key_press(ed);
}

void show_title(Editor& ed) {
    draw_text(ed, 80, 84, 4, 0, "Tessery 7/24/96");
    draw_text(ed, 80, 92, 4, 0, "by the Tessery developers");
    draw_text(ed, 80, 108, 4, 0, "Loading " + ed.base_name + "...");
    // Long enough to be seen before the edit screen replaces it.
    for (int frame = 0; frame < 30; ++frame) {
        ed.platform.wait_retrace();
    }
}

// palette.dm1 and tables.dm1 when they were there but could not be used as
// they are, said once the edit screen shows: on the status line and, with
// what the editor uses instead, on standard error. The files are left as
// they are. True when something was said.
bool report_damaged_art(Editor& ed, const FontReading& font, const PaletteReading& palette) {
    Platform& p = ed.platform;
    std::string palette_fault;
    if (palette.kind == PaletteReading::Kind::cut_short) {
        palette_fault = "palette.dm1 is cut short, " + std::to_string(palette.held) +
                        " of its 8960 bytes: the colours it lacks are the adapter's default "
                        "ones and the shades it lacks are colour 0";
    } else if (palette.kind == PaletteReading::Kind::not_six_bit) {
        palette_fault = "palette.dm1 holds values above 63, so it is not a palette of 6-bit "
                        "colours: the adapter's default palette is used in its place";
    }
    const bool font_fault = font.kind == FontReading::Kind::cut_short;
    if (!palette_fault.empty()) {
        p.write_message(palette_fault + "; the file is left as it is");
    }
    if (font_fault) {
        p.write_message("tables.dm1 holds " + std::to_string(font.held) +
                        " of the 1024 bytes of its font: the editor's own font is used in its "
                        "place; the file is left as it is");
    }
    if (!palette_fault.empty() && font_fault) {
        show_status(ed, "Damaged files: palette, font");
    } else if (!palette_fault.empty()) {
        show_status(ed, "Damaged file palette.dm1");
    } else if (font_fault) {
        show_status(ed, "Damaged file tables.dm1");
    }
    return !palette_fault.empty() || font_fault;
}

// names.h when it was there but could not be read: said once the edit
// screen shows, as the damaged art is. True when something was said.
bool report_unread_names(Editor& ed) {
    if (!ed.names_header.unread) {
        return false;
    }
    ed.platform.write_message("names.h in " + ed.fs.home() +
                              " cannot be read: the tiles start without names, and names given "
                              "or moved in this run are not saved; the file is left as it is");
    show_status(ed, "Unread file names.h");
    return true;
}

// True when the user answered yes.
bool quit_question(Editor& ed) {
    show_status(ed, "Quit? (Y/N)");
    if (ask_yes_no(ed, EscAnswers::no)) {
        return true;
    }
    clear_status_line(ed, ed.colours.status_background);
    return false;
}

// Whether the bytes are UTF-8 throughout: every byte from 0x80 on in a
// sequence of a lead byte and as many continuation bytes as it says.
bool is_utf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead     = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80                   ? 1
                              : lead >= 0xC2 && lead < 0xE0 ? 2
                              : lead >= 0xE0 && lead < 0xF0 ? 3
                              : lead >= 0xF0 && lead < 0xF5 ? 4
                                                            : 0;
        if (length == 0 || text.size() - i < length) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

} // namespace

std::string archive_base_name(std::optional<std::string_view> argument) {
    if (!argument) {
        return "tiles000.art";
    }
    // The name is five bytes, the digits after it in their places. A
    // character of several bytes that would be cut there is left out whole,
    // so that the file name is still the text the user typed, padded.
    size_t kept = std::min<size_t>(argument->size(), 5);
    if (kept < argument->size() && is_utf8(*argument)) {
        while (kept > 0 && (static_cast<unsigned char>((*argument)[kept]) & 0xC0) == 0x80) {
            --kept;
        }
    }
    std::string name(argument->substr(0, kept));
    name.resize(5, '_');
    return name + "000.art";
}

void start_up(Editor& ed, std::optional<std::string_view> base_name_argument) {
    // The program starts on the text screen, where standard output shows.
    text_mode_setup(ed);
    ed.base_name = archive_base_name(base_name_argument);
    report_missing_art(ed, ed.base_name);
    show_notice(ed);

    graphics_setup(ed);
    const FontReading font = load_font(ed);
    show_title(ed);

    // The home directory is where the program started (Dosfs holds it).
    ed.platform.mouse_reset();
    ed.mouse_dx      = 0;
    ed.mouse_dy      = 0;
    ed.mouse_buttons = 0;

    const PaletteReading palette = read_palette_file(ed);

    if (!size_tile_pool(ed)) {
        text_mode_setup(ed);
        print_text(ed, "Not enough memory for the tile pool.\n");
        throw ProgramExit{1};
    }
    clear_tile_tables(ed);
    read_names_header(ed);
    scan_archives(ed);

    ed.current_tile     = 0;
    ed.archives.current = -1;
    load_archive_of_tile(ed, 0);

    ed.current_colour = 0;
    ed.trail_mode     = false;
    fill_edit_buffer(ed, 0);
    ed.view.cursor_x = ed.edit.width / 2;
    ed.view.cursor_y = ed.edit.height / 2;
    // A button held before the mouse has ever moved paints from here.
    ed.tools.line_start_x = ed.view.cursor_x;
    ed.tools.line_start_y = ed.view.cursor_y;

    // Tile captures and saves list the home directory; in a directory of
    // many thousands of files a first reading takes several frames, taken
    // here rather than at the first F12.
    ed.fs.keep_listing();

    set_up_edit_screen(ed);
    // A damaged archive has the last word, since work in it cannot be saved;
    // what came before it stays a moment to be read.
    const int a         = ed.archives.current;
    const bool art_said = report_damaged_art(ed, font, palette);
    if (art_said && ed.names_header.unread) {
        let_status_be_read(ed);
    }
    const bool said = report_unread_names(ed) || art_said;
    if (said && a >= 0 && ed.archives.damaged[a]) {
        let_status_be_read(ed);
    }
    const bool damage_said = said || (a >= 0 && ed.archives.damaged[a]);
    report_damaged_archive(ed);
    // Archive 0 may start further on: tile 0 is then in none, and nothing
    // painted on it can be stored.
    if (!tile_in_current_archive(ed, 0)) {
        if (damage_said) {
            let_status_be_read(ed);
        }
        show_status(ed, no_archive_holds(0));
    }
}

namespace {

void tell_title_facts(Editor& ed) {
    const bool unsaved =
        ed.edit.state != EditState::clean || ed.archive_changed || ed.names_changed;
    ed.platform.show_title_facts({ed.fs.home(), ed.current_tile, unsaved});
}

} // namespace

bool main_loop_pass(Editor& ed) {
    tell_title_facts(ed);
    KeyUse use = KeyUse::passed;
    if (ed.platform.key_waiting()) {
        const KeyPress press = read_key_press(ed);
        if (press.extended && press.code == key::k_f1) {
            // Not a key of the table: taken before the dispatch chain, so
            // that no command (trail mode's paint) sees it.
            show_help_screen(ed);
        } else if (!press.extended && press.code == key::k_ctrl_z &&
                   (ed.platform.shift_state() & (key::k_left_shift | key::k_right_shift)) == 0) {
            // Ctrl+Z and Ctrl+Y are not keys of the table either.
            undo_command(ed);
        } else if (!press.extended &&
                   (press.code == key::k_ctrl_y || press.code == key::k_ctrl_z)) {
            // Ctrl+Y, and Ctrl+Shift+Z: Ctrl gives the same code with Shift
            // or without, so Shift is read as the key is taken.
            redo_command(ed);
        } else {
            use = dispatch_key(ed, press);
        }
    }
    poll_mouse(ed);
    return use == KeyUse::finished && quit_question(ed);
}

void main_loop(Editor& ed) {
    while (!main_loop_pass(ed)) {
    }
}

bool finish_editing(Editor& ed) {
    const bool stored = store_edit_buffer(ed, ed.current_tile) == 0;
    const bool saved  = save_current_archive(ed) == 0;
    const bool named  = write_names_header(ed);
    return stored && saved && named;
}

void shut_down(Editor& ed) {
    text_mode_setup(ed);
    // The work is written: the title says so while the map question waits.
    tell_title_facts(ed);
    offer_map_renumbering(ed);
}

int run_editor(Platform& platform, const std::string& home_directory,
               std::optional<std::string_view> base_name_argument) {
    auto ed = std::make_unique<Editor>(platform, home_directory);
    // How far the run came, for what a signal ending it keeps.
    enum class Stage { starting, editing, edit_buffer_done } stage = Stage::starting;
    std::optional<DeclinedChanges> declined;
    try {
        start_up(*ed, base_name_argument);
        stage = Stage::editing;
        main_loop(*ed);
        const EditState before = ed->edit.state;
        if (!finish_editing(*ed)) {
            // "Save current tile?" was answered (n, or y and stored): what
            // it declined stays declined at a signal.
            if (before == EditState::edited && ed->edit.state == EditState::clean) {
                declined = DeclinedChanges{ed->current_tile, ed->edit};
            }
            // The work would be lost with the program: say so and go on
            // editing, so that it can still be kept. Quitting again quits.
            show_status(*ed, "Not saved! Esc Y to quit");
            main_loop(*ed);
            finish_editing(*ed);
        }
        stage = Stage::edit_buffer_done;
        shut_down(*ed);
    } catch (const ProgramExit& exit) {
        return exit.status;
    } catch (const EndSignal& signal) {
        // Before the edit screen nothing has been loaded that could be kept;
        // once the quit has dealt with the edit buffer (stored, or its
        // changes declined), only the rest is left.
        if (stage != Stage::starting) {
            keep_work_on_end_signal(*ed, signal.signal, stage == Stage::editing, declined);
        }
        throw;
    }
    return 0;
}

} // namespace tessery
