// The whole editor through a session of keys, mouse reports and time: the
// program's start-up, main loop, every modal screen it reaches and its
// shutdown, on the script front end as `tessery --script` runs them.
//
// The input: each byte is one event, looked up in a fixed table of script
// items (the keys of the edit view, the browser, the grab view, the file
// selector, the name editor, the preview, the help screen and the prompts,
// mouse reports and waits), so that almost every byte does something. The
// session starts with the notice's key and ends with Esc and y, repeated so
// that they reach the quit question from a modal screen too, and answers to
// the questions that may follow it.
//
// Every input starts from the same small art set, written afresh into one
// scratch directory per process: the demo palette and font, three archives
// of a few tiles of mixed sizes (one animation among them), names.h, a map,
// a PCX, a BMP and a GIF picture, and a capture list that records two of its
// tiles.
//
// Whatever the session does: no sanitizer report and no exception but the
// program's own ending; the run ends with a status the program documents (0,
// or 3 when the script ran out or stalled); and a second editor started on
// the files the first one left starts without a word of damage, reads every
// archive whole, and finds the current archive's file to be exactly what a
// save of the first editor's memory writes; after a quit it also reads the
// tables of every archive the first went into, and the names, as the first
// held them.

#include "app/startup.h"
#include "archive/tile_archive.h"
#include "formats/archive_file.h"
#include "platform/script/script_platform.h"
#include "screen/display.h"

#include "demo_files.h"
#include "demo_palette.h"
#include "demo_pictures.h"
#include "demo_tiles.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace tessery;

// Bytes past this many are not read: each run stays short.
constexpr size_t k_max_events = 384;
// Key polls that find no key, in all (each is 1 ms of the script's time);
// past them the session ends as a stalled script does, so that long waits
// and a screen that polls on without end cannot make a run slow.
constexpr int k_max_idle_polls = 60000;

constexpr std::string_view k_scratch_prefix = "tessery-fuzz-session-";

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz_session: %s\n", what);
        std::abort();
    }
}

// The script item each byte stands for. Ordinary keys are written as
// code:N, so that no character needs quoting.
std::vector<std::string> event_table() {
    std::vector<std::string> table;
    auto key = [&table](char c) {
        table.push_back("code:" + std::to_string(static_cast<uint8_t>(c)));
    };
    // The edit view's ordinary keys, then the letters and digits the other
    // screens and the prompts read (y and n answer questions; a name takes
    // letters and '_').
    for (char c : std::string_view("btTS\\|,.<>mpj][';rc12345678/*f+-sgouva`~nNyYxz0_?P")) {
        key(c);
    }
    for (const char* item :
         {"Space",      "Backspace", "Tab",      "Enter",      "Esc",         "Left",
          "Right",      "Up",        "Down",     "PgUp",       "PgDn",        "Insert",
          "Delete",     "F12",       "Alt-2",    "Alt-U",      "Alt-R",       "Alt-D",
          "F1",         "ext:0x47",  "ext:0x4F", "Shift-Left", "Shift-Right", "Shift-Up",
          "Shift-Down", "Ctrl-Z",    "Ctrl-Y",   "wait:1",     "wait:12",     "wait:70"}) {
        table.emplace_back(item);
    }
    // Mouse reports: moves of a few pixels and of many, with no button, the
    // left, the right or both held.
    for (int buttons = 0; buttons < 4; ++buttons) {
        for (const auto& [dx, dy] :
             {std::pair{4, 0}, std::pair{-4, 0}, std::pair{0, 4}, std::pair{0, -4},
              std::pair{40, 24}, std::pair{-40, -24}, std::pair{0, 0}}) {
            table.push_back("mouse:" + std::to_string(dx) + "," + std::to_string(dy) + "," +
                            std::to_string(buttons));
        }
    }
    // The rest of the 256 are the keys every screen takes, again.
    static const char* const k_common[] = {"Enter", "Esc",     "code:121", "code:110", "Left",
                                           "Right", "Up",      "Down",     "PgDn",     "PgUp",
                                           "Space", "code:49", "code:50",  "code:51"};
    for (size_t i = 0; table.size() < 256; ++i) {
        table.emplace_back(k_common[i % std::size(k_common)]);
    }
    return table;
}

void write_file(const fs::path& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    check(static_cast<bool>(out), "cannot write the art set");
}

std::vector<uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A tile whose neighbouring pixels differ.
demo::Tile patterned(int width, int height, int seed, uint32_t attribute = 0) {
    demo::Tile tile{demo::Canvas(width, height), attribute};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            tile.image.set(x, y, static_cast<uint8_t>((seed + 7 * x + 31 * y) % 255));
        }
    }
    return tile;
}

demo::Picture patterned_picture(int width, int height) {
    demo::Picture picture{demo::Canvas(width, height), demo::make_demo_palette()};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.image.set(x, y, static_cast<uint8_t>((x / 4 + 8 * (y / 4)) % 256));
        }
    }
    return picture;
}

// The art set, by file name: made once, written before every input.
std::vector<std::pair<std::string, std::vector<uint8_t>>> make_art_set(const fs::path& home) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    const demo::Palette palette = demo::make_demo_palette();
    files.emplace_back("palette.dm1",
                       demo::palette_file(palette, demo::compute_shade_table(palette)));
    files.emplace_back("tables.dm1", demo::tables_file());

    // Archive 0 holds tiles 0 to 5, archive 1 tiles 6 to 11 (6 to 9 a
    // four-frame animation), archive 2 tiles 12 to 15.
    std::vector<demo::Tile> tiles(16);
    tiles[0]  = patterned(3, 5, 1);
    tiles[1]  = patterned(8, 8, 2);
    tiles[3]  = patterned(16, 4, 3);
    tiles[4]  = patterned(1, 9, 4);
    tiles[5]  = patterned(12, 12, 5);
    tiles[6]  = patterned(6, 6, 6, demo::attribute_word(4, demo::AnimationKind::forward, 3, 1, -1));
    tiles[7]  = patterned(6, 6, 7);
    tiles[8]  = patterned(6, 6, 8);
    tiles[9]  = patterned(6, 6, 9);
    tiles[10] = patterned(1, 1, 10);
    tiles[11] = patterned(32, 32, 11, demo::k_pay_mark);
    tiles[12] = patterned(20, 10, 12);
    tiles[14] = patterned(2, 2, 14);
    const int32_t count_word = demo::tile_count_word(tiles);
    files.emplace_back("tiles000.art", demo::archive_file(tiles, 0, 5, count_word));
    files.emplace_back("tiles001.art", demo::archive_file(tiles, 6, 11, count_word));
    files.emplace_back("tiles002.art", demo::archive_file(tiles, 12, 15, count_word));
    files.emplace_back("names.h", bytes_of(demo::names_header(
                                      {{0, "FIRST"}, {3, "WIDE"}, {6, "SPINNER"}, {12, "LAST"}})));
    files.emplace_back("DEMO.MAP", demo::version7_map());

    files.emplace_back("SMALL.PCX", demo::pcx_file(patterned_picture(64, 48)));
    files.emplace_back("SMALL.GIF", demo::gif_file(patterned_picture(48, 40), "session"));
    files.emplace_back("VALLEY.BMP", demo::bmp_file(demo::valley_picture()));
    const std::string dir = home.string();
    files.emplace_back("capfil.txt", bytes_of("1," + dir + "/SMALL.PCX,4,4,8,8\r\n5," + dir +
                                              "/SMALL.GIF,10,10,0,0\r\n"));
    return files;
}

// The front end of `--script`, with two differences. A mouse report is
// taken into the driver's counters as soon as a key poll finds no key, as a
// real mouse moves whether or not the screen up reads it; the script front
// end would instead stall on a screen that never reads the mouse (the
// browser, a prompt) and end the session there. And a session whose polls
// find no key too often ends as a stalled script does.
class SessionPlatform : public ScriptPlatform {
  public:
    using ScriptPlatform::ScriptPlatform;
    bool key_waiting() override {
        const bool waiting = ScriptPlatform::key_waiting();
        if (!waiting) {
            if (++idle_polls_ > k_max_idle_polls) {
                throw ProgramExit{3};
            }
            take_motion();
        }
        return waiting;
    }
    void mouse_reset() override {
        ScriptPlatform::mouse_reset();
        motion_x_ = 0;
        motion_y_ = 0;
    }
    MouseMotion mouse_motion() override {
        take_motion();
        return take_mouse_motion(motion_x_, motion_y_);
    }

  private:
    void take_motion() {
        const MouseMotion m = ScriptPlatform::mouse_motion();
        motion_x_ += m.dx;
        motion_y_ += m.dy;
    }
    int idle_polls_   = 0;
    int64_t motion_x_ = 0;
    int64_t motion_y_ = 0;
};

struct Scratch {
    fs::path home;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> art;
    std::vector<std::string> events;
};

// The scratch directory is named after the process, and left when the
// fuzzer ends it (libFuzzer does not run exit handlers); a later process
// removes those of processes that have ended.
void remove_stale_scratch() {
    const fs::path temporary = "/tmp";
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(temporary, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(k_scratch_prefix)) {
            continue;
        }
        const long pid = std::strtol(name.c_str() + k_scratch_prefix.size(), nullptr, 10);
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            fs::remove_all(entry.path(), ec);
        }
    }
}

Scratch& scratch() {
    static Scratch s = [] {
        remove_stale_scratch();
        Scratch made;
        made.home = fs::path("/tmp") / (std::string(k_scratch_prefix) + std::to_string(::getpid()));
        fs::remove_all(made.home);
        fs::create_directory(made.home);
        made.art    = make_art_set(made.home);
        made.events = event_table();
        return made;
    }();
    return s;
}

// The directory emptied and the art set written into it.
void lay_out_art(const Scratch& s) {
    for (const fs::directory_entry& entry : fs::directory_iterator(s.home)) {
        fs::remove_all(entry.path());
    }
    for (const auto& [name, bytes] : s.art) {
        write_file(s.home / name, bytes);
    }
}

std::string session_script(const Scratch& s, const uint8_t* data, size_t size) {
    // The notice waits for a key.
    std::string script = "Enter\n";
    for (size_t i = 0; i < size && i < k_max_events; ++i) {
        script += s.events[data[i]];
        script += '\n';
    }
    // Esc leaves any screen and asks to quit; y answers it, or is ignored
    // where Esc only left a screen. The last ones answer "Save current
    // tile?" and the maps' question.
    script += "Esc code:121 Esc code:121 Esc code:121 Esc code:121 code:121 code:121 code:121\n";
    return script;
}

// The program's run as run_editor makes it, with the editor kept for the
// checks. The exit status.
int run_session(Editor& ed) {
    try {
        start_up(ed, std::nullopt);
        main_loop(ed);
        if (!finish_editing(ed)) {
            show_status(ed, "Not saved! Esc Y to quit");
            main_loop(ed);
            finish_editing(ed);
        }
        shut_down(ed);
    } catch (const ProgramExit& exit) {
        return exit.status;
    }
    return 0;
}

// A second editor on the files the first left.
void check_files_left(const Scratch& s, Editor& first, int status) {
    std::string messages;
    ScriptPlatform platform("Enter", s.home.string());
    platform.set_echo_stdout(false);
    platform.set_error_sink([&messages](std::string_view line) {
        messages += line;
        messages += '\n';
    });
    auto ed = std::make_unique<Editor>(platform, s.home.string());
    try {
        start_up(*ed, std::nullopt);
    } catch (const ProgramExit&) {
        check(false, "the second editor did not start");
    }
    if (!messages.empty()) {
        std::fprintf(stderr, "%s", messages.c_str());
    }
    check(messages.empty(), "the second editor found damage");
    check(!ed->names_header.unread, "names.h does not read back");
    for (int a = 0; a < ed->archives.count; ++a) {
        const int from = ed->archives.first[a];
        const int to   = ed->archives.last[a];
        if (from > to) {
            continue;
        }
        load_archive_of_tile(*ed, from);
        check(!ed->archives.damaged[a] && !ed->archives.unread[a], "an archive does not read back");
        // A run that quit has saved every archive it changed, and the first
        // editor keeps the tables of every archive it has been in: those
        // read back as it held them. (Of one it never went into it holds
        // only empty tiles.)
        if (status != 0 || a >= first.archives.count || first.archives.first[a] != from ||
            first.archives.last[a] != to) {
            continue;
        }
        bool visited = false;
        bool same    = true;
        for (int t = from; t <= to; ++t) {
            visited = visited || first.tiles.width[t] != 0 || first.tiles.height[t] != 0 ||
                      first.tiles.attribute[t] != 0;
            same = same && first.tiles.width[t] == ed->tiles.width[t] &&
                   first.tiles.height[t] == ed->tiles.height[t] &&
                   first.tiles.attribute[t] == ed->tiles.attribute[t];
        }
        check(!visited || same, "an archive's tables do not read back as the editor held them");
    }

    // The current archive, unless it has changes the run did not save, is
    // what its file holds; one that was only ever in memory has no file and
    // holds nothing.
    const int a = first.archives.current;
    if (a >= 0 && !first.archive_changed && !first.archives.damaged[a] &&
        !first.archives.unread[a]) {
        const fs::path path = s.home / archive_file_name(first, a);
        if (!fs::exists(path)) {
            check(first.pool.used == 0, "an archive with no file holds pixels");
        } else {
            const ArchiveContents contents = current_archive_contents(
                first, first.archives.tile_count_word,
                std::span<const uint8_t>(first.pool.start(), first.pool.used));
            check(read_file(path) == serialize_archive(contents),
                  "the current archive's file is not what the editor held");
        }
    }
    // A run that quit has written the names it held.
    if (status == 0 && !first.names_changed && !first.names_header.unread) {
        check(ed->tiles.name == first.tiles.name, "names.h does not hold the names");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Scratch& s = scratch();
    lay_out_art(s);

    SessionPlatform platform(session_script(s, data, size), s.home.string());
    platform.set_echo_stdout(false);
    platform.set_error_sink([](std::string_view) {});
    // A small pool keeps each run quick; the art set takes a few kilobytes.
    platform.set_largest_block(2 * 1048576);
    auto ed          = std::make_unique<Editor>(platform, s.home.string());
    const int status = run_session(*ed);
    check(status == 0 || status == 3, "the program ended with a status it does not document");
    check_files_left(s, *ed, status);
    return 0;
}
