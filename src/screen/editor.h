#pragma once

// All of the editor's state, in one value that every command takes by
// reference. The sub-structs follow the editor's subsystems; the platform and
// the file services it runs on are held by reference and value.

#include "formats/colour_map.h"
#include "formats/picture.h"
#include "model/edit_buffer.h"
#include "model/palette.h"
#include "model/shared_random.h"
#include "model/tiles.h"
#include "model/undo_history.h"
#include "platform/dosfs.h"
#include "platform/platform.h"
#include "platform/vga.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessery {

struct InterfaceColours {
    uint8_t background        = 0;
    uint8_t text              = 0;
    uint8_t status_background = 0;
    uint8_t status_text       = 0;
    uint8_t directory         = 0;
};

struct Display {
    // Pixels per row of display memory: 1024, 512 while the browser shows.
    int line_width = 1024;
    // Where show status writes: display rows 8 to 15, columns 0 to 223 of
    // the edit view; the browser has its own line below its grid.
    int status_row   = 8;
    int status_width = 224;
    // 128 glyphs of 8 bytes from tables.dm1, bit 7 the leftmost pixel.
    std::array<uint8_t, 1024> font{};
};

// Where the edit view stands: the cursor in tile pixels, the view origin and
// the first tile row held in the view band.
struct View {
    int cursor_x  = 0;
    int cursor_y  = 0;
    int sx        = 0;
    int sy        = 0;
    int band_base = 0;
};

// State of the pixel commands that lives from one command to the next.
struct EditTools {
    // First point of the marked rectangle (key 1); the cursor is the other
    // corner.
    int first_x = 0;
    int first_y = 0;
    // The cursor before the most recent mouse movement.
    int line_start_x = 0;
    int line_start_y = 0;
    // The copied region, held at the top-left of tile memory.
    int region_width  = 0;
    int region_height = 0;
    // Nearest average colour of (a, b) at a * 256 + b, 255 while unknown;
    // allocated on first use.
    MemoryBlock transparent_table;
};

// One entry of the file list: the name as the directory search returns it
// (the real name, so that it opens) and whether it is a subdirectory.
struct FileListEntry {
    std::string name;
    bool directory = false;
};

// The file list holds at most this many entries.
constexpr int k_file_list_limit = 256;

// Picture import: the picture last loaded onto the picture surface (display
// memory seen as 1024 by 256 pixels), its colours and their colour map, and
// the file list and picture directory of the file selector.
struct ImportState {
    // The picture the last load decoded, as the surface shows it; its width
    // and height are the size of the last picture whose header was read (it
    // may exceed the surface). A load that decodes nothing leaves no pixels
    // and the size as it was.
    Picture picture;
    // The hardware palette as the last load left it: 6-bit red, green, blue.
    std::array<uint8_t, 768> picture_palette{};
    // Entry c is the palette index a grab writes for picture colour c.
    std::array<uint8_t, 256> colour_map{};
    // The colour map of the palettes of the last load.
    ColourMapMemo colour_map_memo;
    // Entries in the order found, then sorted; never more than
    // k_file_list_limit.
    std::vector<FileListEntry> file_list;
    // Where the file selector opens: an absolute path with '/', "/" for the
    // root. The home directory at start-up.
    std::string picture_directory;
    // The index of the entry the file selector returned last.
    int remembered_selection = 0;
};

// The tile browser's settings, kept from one opening to the next.
struct BrowserSettings {
    int zoom           = 1;
    bool pay_mark_view = false;
};

// names.h as read at start-up: the part from the line where reading stopped
// to the end of the file, written back after the names so that lines the
// editor does not read are kept.
struct NamesHeaderState {
    std::vector<uint8_t> kept_tail;
    // The header is there but could not be read, or did not read back
    // whole: writing it would lose what could not be read, so it is never
    // written over. Said once at start-up.
    bool unread = false;
};

struct Editor {
    Editor(Platform& platform, std::string home_directory)
        : platform(platform), fs(std::move(home_directory)) {
        platform.attach_display(vga);
        import.picture_directory = fs.home();
    }
    Editor(const Editor&)            = delete;
    Editor& operator=(const Editor&) = delete;

    Platform& platform;
    Vga vga;
    Dosfs fs;
    SharedRandom random;

    // "tiles000.art": five name characters, three digits, ".art".
    std::string base_name = "tiles000.art";

    Display display;
    PaletteData palette;
    InterfaceColours colours;

    TileTables tiles;
    ArchiveTable archives;
    TilePool pool;
    EditBuffer edit;
    // Set while a screen uses the edit buffer as scratch space (the tile
    // browser's moves, the animation preview), the tile having been stored
    // first: what the buffer holds then is no one's work. Cleared once the
    // tile is back in it; a signal ending the program in between leaves it
    // set.
    bool edit_buffer_lent = false;
    View view;
    EditTools tools;

    bool archive_changed = false;
    bool header_refresh  = false;
    bool names_changed   = false;
    NamesHeaderState names_header;

    int current_tile       = 0;
    uint8_t current_colour = 0;
    bool trail_mode        = false;

    // The last mouse motion and buttons read by the mouse poll.
    int mouse_dx           = 0;
    int mouse_dy           = 0;
    uint16_t mouse_buttons = 0;

    ImportState import;
    BrowserSettings browser;

    UndoHistories undo;
};

// The pixel the cursor stands on; none when it stands on no pixel of the
// tile, as after an empty tile was loaded.
inline std::optional<uint8_t> pixel_under_cursor(const Editor& ed) {
    const int x = ed.view.cursor_x;
    const int y = ed.view.cursor_y;
    if (!ed.edit.contains(x, y)) {
        return std::nullopt;
    }
    return ed.edit.pixels[static_cast<size_t>(x) + k_edit_columns * static_cast<size_t>(y)];
}

} // namespace tessery
