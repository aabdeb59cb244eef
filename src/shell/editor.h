#pragma once

// All of the editor's state, in one value that every command takes by
// reference. The sub-structs follow the editor's subsystems; the platform and
// the file services it runs on are held by reference and value.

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

constexpr int k_tile_count        = 6144;
constexpr int k_max_archives      = 256;
constexpr int k_edit_columns      = 1024;
constexpr int k_edit_rows         = 512;
constexpr int k_edit_buffer_bytes = k_edit_columns * k_edit_rows;
constexpr int k_tile_memory_bytes = 524288;
constexpr uint8_t k_transparent   = 255;

// The one pseudo-random source that the browser, the speckle, the random
// smooth and the grab all draw from, so that their draws interleave.
struct SharedRandom {
    uint32_t state = 1;
    int next() {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

// The palette file's contents: 256 6-bit RGB entries and the shade table of
// 32 rows of 256 indices (row 0 brightest).
struct PaletteData {
    std::array<uint8_t, 768> rgb{};
    std::array<uint8_t, 8192> shade_table{};
    // Entries 0 to 254 map each colour to itself once a palette is read;
    // entry 255 is set by every tile drawing.
    std::array<uint8_t, 256> translation{};
};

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
    // 128 glyphs of 8 bytes from tables.dm1, bit 7 the leftmost pixel.
    std::array<uint8_t, 1024> font{};
};

// Sizes, attribute words, names and origins of every tile number.
struct TileTables {
    std::array<int16_t, k_tile_count> width{};
    std::array<int16_t, k_tile_count> height{};
    std::array<uint32_t, k_tile_count> attribute{};
    // Byte offset of the tile's pixels from the start of the tile pool;
    // meaningful only for tiles of the current archive.
    std::array<uint32_t, k_tile_count> pixel_position{};
    std::array<std::array<char, 17>, k_tile_count> name{};
    std::array<int16_t, k_tile_count> origin{};
    std::array<int16_t, k_tile_count> use_count{};
};

struct ArchiveTable {
    std::array<int32_t, k_max_archives> first{};
    std::array<int32_t, k_max_archives> last{};
    int count   = 0;
    int current = -1;
    // The one version word and tile count word held for all archives: the
    // last read from any file, or the last computed when saving.
    int32_t version_word    = 1;
    int32_t tile_count_word = 0;
    // Archives whose tables or pixel area did not hold together when read;
    // they are never written over during this run.
    std::array<bool, k_max_archives> damaged{};
    // Why the last load had to keep the current archive.
    std::string refusal;
};

struct TilePool {
    // The whole allocation: the pool proper, then the tile memory (the last
    // 512 KB) when there is one.
    std::unique_ptr<uint8_t[]> block;
    size_t block_bytes   = 0;
    size_t size          = 0; // bytes the current archive may use
    size_t used          = 0; // bytes holding the current archive's pixels
    bool has_tile_memory = false;

    uint8_t* start() { return block.get(); }
    uint8_t* tile_memory() { return has_tile_memory ? block.get() + size : nullptr; }
};

enum class EditState : uint8_t { clean = 0, edited = 1, grabbed = 2 };

struct EditBuffer {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(k_edit_buffer_bytes, k_transparent);
    int width                   = 0;
    int height                  = 0;
    EditState state             = EditState::clean;

    // An empty tile (0 by 0, 0 by 5 or 5 by 0) has no pixel at all.
    bool empty() const { return width <= 0 || height <= 0; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    uint8_t& at(int x, int y) {
        return pixels[static_cast<size_t>(x) + k_edit_columns * static_cast<size_t>(y)];
    }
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
    std::unique_ptr<uint8_t[]> transparent_table;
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
    // The size of the last picture whose header a reader read; it may exceed
    // the surface. Left as it was by a load that reads no header.
    int32_t picture_width  = 0;
    int32_t picture_height = 0;
    // The hardware palette as the last load left it: 6-bit red, green, blue.
    std::array<uint8_t, 768> picture_palette{};
    // Entry c is the palette index a grab writes for picture colour c.
    std::array<uint8_t, 256> colour_map{};
    // Entries in the order found, then sorted; never more than
    // k_file_list_limit.
    std::vector<FileListEntry> file_list;
    // Where the file selector opens: an absolute path with '/', "/" for the
    // root. The home directory at start-up.
    std::string picture_directory;
    // The index of the entry the file selector returned last.
    int remembered_selection = 0;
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
    View view;
    EditTools tools;

    bool archive_changed = false;
    bool header_refresh  = false;
    bool names_changed   = false;

    int current_tile       = 0;
    uint8_t current_colour = 0;
    bool trail_mode        = false;

    // The main loop's key variable: the key being handed along the dispatch
    // chain, key::k_consumed once a command has used it.
    uint8_t key = 0;

    // The last mouse motion and buttons read by the mouse poll.
    int mouse_dx           = 0;
    int mouse_dy           = 0;
    uint16_t mouse_buttons = 0;

    ImportState import;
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
