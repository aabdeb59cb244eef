// Every command of the edit view on the largest tile, 1024 by 512, and the
// way into and out of every screen, each against the frame it is to answer
// in. A row is the keys of one command as the main loop reads them, pass by
// pass, with the dispatch's undo step and the redraw of the view included,
// on a fresh editor in eight archives of 30 of the largest tiles. Before
// each run the tile, tile memory, cursor and undo histories are put back as
// the row wants them, and that set-up is not timed.
//
// Paging out of an archive with the tile changed saves the archive, 15 MiB
// written and flushed to the disk before the next one is read: the disk's
// time, not the editor's, and the archive save has its row against the
// disk in archive_bench.cpp. That row is shown without a goal.
//
// Left out: F12 and b (the capture of the largest tile is measured in
// import_bench.cpp), and ` and ~, which do nothing on a tile larger than
// the 320 by 200 screen.

#include "app/key_dispatch.h"
#include "app/startup.h"
#include "archive/tile_archive.h"
#include "demo_pictures.h"
#include "edit/region.h"
#include "edit/undo.h"
#include "platform/headless_platform.h"
#include "platform/keys.h"
#include "screen/display.h"
#include "screen/edit_view.h"

#include "bench_support.h"
#include "largest_archives.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace tessery;

namespace {

constexpr int k_width    = k_edit_columns;
constexpr int k_height   = k_edit_rows;
constexpr uint8_t k_wall = 9;

size_t at(int x, int y) {
    return static_cast<size_t>(x) + static_cast<size_t>(k_edit_columns) * y;
}

// The archives and a picture for the grab, written once for every row.
struct ArtDirectory {
    bench::ScratchDirectory dir;
    ArtDirectory() {
        bench::write_largest_tile_archives(dir.path());
        dir.write("CASTLE.PCX", demo::pcx_file(demo::castle_picture()));
    }
};

const std::string& art_directory() {
    static const ArtDirectory art;
    return art.dir.path();
}

// The filters' worst case, with the corners the rows put the cursor on of
// ramp 2.
std::vector<uint8_t> noise_tile() {
    std::vector<uint8_t> pixels           = bench::ramp_noise_tile();
    pixels[at(0, 0)]                      = 70;
    pixels[at(k_width - 1, k_height - 1)] = 70;
    return pixels;
}

// Bytes of every colour, none transparent with `opaque` set: a region and
// a tile of these meet in every pair of colours there is.
std::vector<uint8_t> every_colour_tile(uint32_t seed, bool opaque) {
    std::mt19937 engine(seed);
    std::vector<uint8_t> pixels(k_edit_buffer_bytes);
    for (auto& p : pixels) {
        p = static_cast<uint8_t>(opaque ? engine() % 255 : engine());
    }
    return pixels;
}

// Open even rows, odd rows walled at every even column and at some odd
// ones, so that every span pushes hundreds of seeds.
std::vector<uint8_t> maze_tile() {
    std::mt19937 engine(77);
    std::vector<uint8_t> pixels(k_edit_buffer_bytes);
    for (int y = 0; y < k_height; ++y) {
        for (int x = 0; x < k_width; ++x) {
            const bool walled = y % 2 == 1 && (x % 2 == 0 || engine() % 5 == 0);
            pixels[at(x, y)]  = walled ? k_wall : 1;
        }
    }
    return pixels;
}

struct Sweep {
    HeadlessPlatform platform;
    std::unique_ptr<Editor> editor;
    Editor& ed;
    const std::vector<uint8_t> noise        = noise_tile();
    const std::vector<uint8_t> maze         = maze_tile();
    const std::vector<uint8_t> every_colour = every_colour_tile(10, false);
    const std::vector<uint8_t> region       = every_colour_tile(9, true);
    bool ready                              = false;

    Sweep() : editor(std::make_unique<Editor>(platform, art_directory())), ed(*editor) {
        platform.keep_port_writes(false);
        graphics_setup(ed);
        for (size_t i = 0; i < ed.display.font.size(); ++i) {
            ed.display.font[i] = static_cast<uint8_t>(i * 37 + 11);
        }
        // A palette of every kind of colour, so that the blended paste's
        // nearest averages are searched for in earnest.
        std::mt19937 engine(9);
        for (auto& v : ed.palette.rgb) {
            v = static_cast<uint8_t>(engine() % 64);
        }
        for (int c = 0; c < 255; ++c) {
            ed.palette.translation[c] = static_cast<uint8_t>(c);
        }
        ed.colours   = {.background        = 0,
                        .text              = 15,
                        .status_background = 3,
                        .status_text       = 15,
                        .directory         = 14};
        ed.base_name = "tiles000.art";
        if (!size_tile_pool(ed) || !ed.pool.has_tile_memory) {
            return;
        }
        clear_tile_tables(ed);
        scan_archives(ed);
        load_archive_of_tile(ed, 0);
        ready = ed.archives.count == bench::k_archives;
    }

    // Tile 0 of the largest size holding `pixels`, unchanged since it was
    // loaded; the cursor at (x, y) and the first point at the top-left;
    // tile memory holding a copied region of the whole tile's size, of
    // other pixels than the tile's; no undo history; and the edit screen
    // drawn.
    void reset(const std::vector<uint8_t>& pixels, int x, int y) {
        // A row that paged into the next archive left archive 0.
        if (ed.archives.current != 0) {
            load_archive_of_tile(ed, 0);
        }
        ed.current_tile       = 0;
        ed.tiles.attribute[0] = 0;
        ed.archive_changed    = false;
        ed.trail_mode         = false;
        ed.current_colour     = 0;
        std::memcpy(ed.edit.pixels.data(), pixels.data(), pixels.size());
        ed.edit.width  = k_width;
        ed.edit.height = k_height;
        ed.edit.state  = EditState::clean;
        std::memcpy(ed.pool.tile_memory(), region.data(), region.size());
        ed.tools.region_width  = k_width;
        ed.tools.region_height = k_height;
        ed.tools.first_x       = 0;
        ed.tools.first_y       = 0;
        ed.view.cursor_x       = x;
        ed.view.cursor_y       = y;
        ed.view.band_base      = 0;
        forget_undo_histories(ed);
        // Every blended paste a first one, each average searched for.
        clear_transparent_table(ed);
        set_up_edit_screen(ed);
    }

    // Tile 0's room in the pool one row short, so that storing the tile
    // moves every tile after it.
    void shrink_stored_tile() {
        resize_tile_room(ed, 0, k_width, k_height, k_width, k_height - 1);
        ed.tiles.height[0] = static_cast<int16_t>(k_height - 1);
    }
};

enum class Tile : uint8_t { noise, maze, one_colour, every_colour };

struct Row {
    const char* operation;
    // The keys as the platform reads them: an extended key as 0 and its
    // scan code.
    std::vector<uint8_t> keys;
    Tile tile = Tile::noise;
    // Where the cursor stands.
    int x = 0;
    int y = 0;
    // What the row sets up beyond the reset, or null.
    void (*prepare)(Sweep&) = nullptr;
    // A stroke of the mouse from the cursor at the top-left to the far
    // corner, one pass with a button down and one after its release, in
    // place of keys.
    bool stroke = false;
    // The row's time is an archive's save, which answers to the disk.
    bool saves_archive = false;
};

using namespace key;
constexpr int k_right_edge  = k_width - 1;
constexpr int k_bottom_edge = k_height - 1;

void mark_edited(Sweep& s) {
    s.ed.edit.state = EditState::edited;
}

// A step on the whole tile and all of tile memory: the smoothing, whose
// scratch grid is tile memory.
void smooth_step(Sweep& s) {
    dispatch_key(s.ed, KeyPress{false, ']'});
}

// The cursor on row 148 puts the top of the view on row 56, the lowest that
// band 0 shows: a step down takes the view into the next band, drawn anew.
constexpr int k_band_edge_row = 148;

// clang-format off
const std::vector<Row> k_rows = {
    {"Down arrow into the next band",      {0, k_down}, Tile::noise, 0, k_band_edge_row},
    {"Shift+Right, the next colour",       {0, k_right}, Tile::noise, 0, 0,
     [](Sweep& s) { s.platform.set_shift(k_left_shift); }},
    {"PgDn storing the tile",              {0, k_pgdn, 'y'}, Tile::noise, 0, 0, mark_edited},
    {"PgDn storing the tile, grown",       {0, k_pgdn, 'y'}, Tile::noise, 0, 0,
     [](Sweep& s) {
         mark_edited(s);
         s.shrink_stored_tile();
     }},
    {"PgUp storing the tile",              {0, k_pgup, 'y'}, Tile::noise, 0, 0,
     [](Sweep& s) {
         s.ed.current_tile = 1;
         mark_edited(s);
     }},
    {"PgDn storing, next archive",         {0, k_pgdn, 'y'}, Tile::noise, 0, 0,
     [](Sweep& s) {
         s.ed.current_tile = bench::k_tiles_per_archive - 1;
         mark_edited(s);
     }, false, true},
    {"g to tile 29 storing the tile",      {'g', '2', '9', k_enter, 'y'}, Tile::noise, 0, 0,
     mark_edited},
    {"Delete, the tile emptied",           {0, k_delete}},
    {"Alt-2, the tile 32 by 32",           {0, k_alt_2}},
    {"s, the tile 512 by 256",             {'s', k_backspace, k_backspace, k_backspace,
                                            k_backspace, '5', '1', '2', k_enter, k_backspace,
                                            k_backspace, k_backspace, '2', '5', '6', k_enter}},
    {"o, trim of a transparent border",    {'o'}, Tile::noise, 0, 0,
     [](Sweep& s) {
         for (int x = 0; x < k_width; ++x) {
             s.ed.edit.at(x, 0) = k_transparent;
         }
         for (int y = 0; y < k_height; ++y) {
             s.ed.edit.at(0, y) = k_transparent;
         }
     }},
    {"Alt-U with no tile recorded",        {0, k_alt_u}},
    {"t, trail mode on",                   {'t'}},
    {"Space, paint",                       {k_space}},
    {"\\, cursor to the centre",           {'\\'}},
    {"|, coordinates",                     {'|'}},
    {"Backspace, transparent colour",      {k_backspace}},
    {"Tab, colour under the cursor",       {k_tab}},
    {", shade darker, whole tile",         {','}, Tile::noise, k_right_edge, k_bottom_edge},
    {"M, tile to tile memory",             {'M'}},
    {"P, tile from tile memory",           {'P'}},
    {"J, speckle, one colour",             {'J'}, Tile::one_colour},
    {"], smooth",                          {']'}},
    {"[, random smooth",                   {'['}},
    {"', edge shade",                      {'\''}},
    {";, reverse edge shade",              {';'}},
    {"R and Left, rotate",                 {'R', 0, k_left}},
    {"R and Up, rotate",                   {'R', 0, k_up}},
    {"C, colour replace, one colour",      {'C'}, Tile::one_colour},
    {"1, first point",                     {'1'}},
    {"2, copy of the whole tile",          {'2'}, Tile::noise, k_right_edge, k_bottom_edge},
    {"3, paste of the whole tile",         {'3'}},
    {"4, flip x-wise",                     {'4'}},
    {"5, flip y-wise",                     {'5'}},
    {"6, swap x and y",                    {'6'}},
    {"8, blended paste, first use",        {'8'}, Tile::every_colour},
    {"/, region halved",                   {'/'}},
    {"*, region doubled",                  {'*'}, Tile::noise, 0, 0,
     [](Sweep& s) {
         s.ed.tools.region_width  = k_width / 2;
         s.ed.tools.region_height = k_height / 2;
     }},
    {"F, flood fill of a maze",            {'F'}, Tile::maze, 0, 0,
     [](Sweep& s) { s.ed.current_colour = k_wall; }},
    {"+, one frame more",                  {'+'}},
    {"-, one frame less",                  {'-'}},
    {"mouse stroke corner to corner",      {}, Tile::noise, 0, 0, nullptr, true},
    {"Ctrl+Z of a whole-tile step",        {k_ctrl_z}, Tile::noise, 0, 0, smooth_step},
    {"Ctrl+Y of a whole-tile step",        {k_ctrl_y}, Tile::noise, 0, 0,
     [](Sweep& s) {
         smooth_step(s);
         undo_command(s.ed);
     }},
    {"F1, help shown and left",            {0, k_f1, k_space}},
    {"v, zoom-2 browser shown and left",   {'v', k_esc}, Tile::noise, 0, 0,
     // The grid of 240 tiles passes through every archive.
     [](Sweep& s) { s.ed.browser.zoom = 2; }},
    {"u, grab view shown and left",        {'u', k_enter, k_esc, k_esc}, Tile::noise, 0, 0,
     // The picture chosen in the file selector, after "..", then the grab
     // view left with Esc, and the selector it returns to.
     [](Sweep& s) {
         s.ed.import.picture_directory    = s.ed.fs.home();
         s.ed.import.remembered_selection = 1;
     }},
    {"n, name editor shown and left",      {'n', 'a', k_enter}},
    {"a, preview shown and left",          {'a', k_esc}, Tile::noise, 0, 0,
     // Forward through tiles 0 to 3.
     [](Sweep& s) { s.ed.tiles.attribute[0] = 0x80 | 3; }},
    {"Esc, quit question answered no",     {k_esc, 'n'}},
};
// clang-format on

void run_row(benchmark::State& state, const Row* row) {
    bench::describe(state, std::string(row->operation) + ", largest tile", "one frame at 70 Hz",
                    row->saves_archive ? 0 : 1);
    Sweep s;
    if (!s.ready) {
        state.SkipWithError("no tile pool with tile memory");
        return;
    }
    const std::vector<uint8_t> one_colour(k_edit_buffer_bytes, 70);
    const std::vector<uint8_t>& pixels = row->tile == Tile::maze           ? s.maze
                                         : row->tile == Tile::one_colour   ? one_colour
                                         : row->tile == Tile::every_colour ? s.every_colour
                                                                           : s.noise;
    HeadlessPlatform& platform         = s.platform;
    bench::measure(
        state, bench::k_frame_ns,
        [&] {
            platform.set_shift(0);
            s.reset(pixels, row->x, row->y);
            if (row->prepare != nullptr) {
                row->prepare(s);
            }
            for (uint8_t code : row->keys) {
                platform.push_key(code);
            }
            if (row->stroke) {
                platform.add_mouse_motion(2 * k_right_edge, 2 * k_bottom_edge);
                platform.set_buttons(1);
            }
        },
        [&] {
            if (row->stroke) {
                main_loop_pass(s.ed);
                platform.set_buttons(0);
                main_loop_pass(s.ed);
            }
            while (platform.keys_left() > 0) {
                main_loop_pass(s.ed);
            }
        });
}

// Each row's benchmark is named after its operation, for --benchmark_filter.
std::string benchmark_name(const char* operation) {
    std::string name = "bm_command_sweep/";
    for (const char* c = operation; *c != '\0'; ++c) {
        const bool plain = std::isalnum(static_cast<unsigned char>(*c)) != 0;
        if (plain || (name.back() != '_' && name.back() != '/')) {
            name += plain ? static_cast<char>(std::tolower(static_cast<unsigned char>(*c))) : '_';
        }
    }
    return name;
}

const bool k_registered = [] {
    for (const Row& row : k_rows) {
        benchmark::RegisterBenchmark(benchmark_name(row.operation).c_str(), run_row, &row)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
