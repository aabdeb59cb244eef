// Several archive files read together: the start-up scan over tiles000.art,
// tiles001.art, ..., then moves between their tiles with the goto prompt,
// PgUp and PgDn and the tile browser (whose grid reads the archives it
// passes through only as far as their thumbnails need), tiles stored on the
// way, and the quit's save. Neighbouring
// ranges, gaps, ranges that overlap or disagree, directories and links among
// the names, archives appended after the last one.
//
// The input: a byte giving the number of names (up to 6); for each, a kind
// byte (a file, nothing, a directory, a link to the name before) and, for a
// file, a 16-bit length and that many bytes; then moves of three bytes each,
// an operation and a 16-bit tile number. Each input gets a directory of its
// own, made for it and removed after it, and a fresh editor.
//
// Whatever the files hold: nothing is read or written outside the tables,
// the pool and the edit buffer; a file of an archive that never became the
// current one, or one found damaged or not read, is left as it was; and
// every file the editor wrote reads back whole, with the bytes the old file
// held after its pixel area.

#include "app/navigation.h"
#include "app/startup.h"
#include "archive/tile_archive.h"
#include "browser/tile_browser.h"
#include "edit/size_commands.h"
#include "formats/archive_file.h"
#include "platform/headless_platform.h"
#include "platform/keys.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tessery;

constexpr int k_max_names = 6;
constexpr int k_max_moves = 24;

enum class Kind { file, nothing, directory, link };

struct Name {
    Kind kind = Kind::nothing;
    std::vector<uint8_t> bytes;
};

// Reads the input front to back; what is missing reads as 0.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t u8() { return at < size ? data[at++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
    bool done() const { return at >= size; }
};

std::optional<std::vector<uint8_t>> file_bytes(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// After the browser, whose grid may have left archives' pixel areas in
// their files on the way: an unchanged, sound archive in the pool holds
// exactly its file's pixel area.
void check_pool_holds_its_file(Editor& ed, const fs::path& work) {
    const int a = ed.archives.current;
    if (a < 0 || ed.archive_changed || ed.archives.damaged[a] || ed.archives.unread[a]) {
        return;
    }
    const std::optional<std::vector<uint8_t>> bytes = file_bytes(work / archive_file_name(ed, a));
    if (!bytes) {
        return;
    }
    const ParsedArchive parsed = parse_archive(*bytes);
    if (parsed.damage.any()) {
        return;
    }
    check(parsed.file.pixels.size() == ed.pool.used &&
          std::equal(parsed.file.pixels.begin(), parsed.file.pixels.end(), ed.pool.start()));
}

// The answer to "Save current tile?" when the move will ask it.
void answer_for_store(HeadlessPlatform& platform, const Editor& ed) {
    if (ed.edit.state == EditState::edited) {
        platform.push_key('y');
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    const int count = in.u8() % (k_max_names + 1);
    std::vector<Name> names(static_cast<size_t>(count));
    for (Name& name : names) {
        name.kind = static_cast<Kind>(in.u8() % 4);
        if (name.kind == Kind::file) {
            const size_t length = in.u16();
            for (size_t i = 0; i < length && !in.done(); ++i) {
                name.bytes.push_back(in.u8());
            }
        }
    }

    char work_name[] = "/tmp/tessery-fuzz-archives-XXXXXX";
    if (::mkdtemp(work_name) == nullptr) {
        std::abort();
    }
    const fs::path work = work_name;
    HeadlessPlatform platform;
    // A small pool keeps each run quick and makes "does not fit" reachable.
    platform.set_largest_block(2 * 1048576);
    auto ed = std::make_unique<Editor>(platform, work.string());
    for (int i = 0; i < count; ++i) {
        const fs::path path = work / archive_file_name(*ed, i);
        std::error_code ec;
        switch (names[static_cast<size_t>(i)].kind) {
            case Kind::file: {
                std::ofstream out(path, std::ios::binary);
                const auto& bytes = names[static_cast<size_t>(i)].bytes;
                out.write(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<std::streamsize>(bytes.size()));
                break;
            }
            case Kind::nothing:
                break;
            case Kind::directory:
                fs::create_directory(path, ec);
                break;
            case Kind::link:
                if (i > 0) {
                    fs::create_symlink(archive_file_name(*ed, i - 1), path, ec);
                }
                break;
        }
    }
    // What every name held before the run, through links.
    std::vector<std::optional<std::vector<uint8_t>>> before;
    for (int i = 0; i < k_max_archives && i < count + k_max_moves; ++i) {
        before.push_back(file_bytes(work / archive_file_name(*ed, i)));
    }

    std::set<int> current;
    try {
        if (size_tile_pool(*ed)) {
            clear_tile_tables(*ed);
            scan_archives(*ed);
            load_archive_of_tile(*ed, 0);
            fill_edit_buffer(*ed, 0);
            current.insert(ed->archives.current);
            for (int move = 0; move < k_max_moves && !in.done(); ++move) {
                const uint8_t operation = in.u8();
                const int tile          = in.u16() % k_tile_count;
                switch (operation % 5) {
                    case 0:
                        for (int i = 0; i < 4; ++i) {
                            platform.push_key(key::k_backspace);
                        }
                        for (char digit : std::to_string(tile)) {
                            platform.push_key(static_cast<uint8_t>(digit));
                        }
                        platform.push_key(key::k_enter);
                        // The prompt comes first, then the store's question.
                        answer_for_store(platform, *ed);
                        go_to_tile(*ed);
                        break;
                    case 1:
                        answer_for_store(platform, *ed);
                        next_tile(*ed);
                        break;
                    case 2:
                        answer_for_store(platform, *ed);
                        previous_tile(*ed);
                        break;
                    case 3:
                        make_tile_32(*ed);
                        break;
                    case 4:
                        ed->browser.zoom = tile % 3;
                        answer_for_store(platform, *ed);
                        for (int page = 0; page < (tile >> 2) % 8; ++page) {
                            platform.push_keys({0, key::k_pgdn});
                        }
                        platform.push_key((tile & 0x20) != 0 ? key::k_enter : key::k_esc);
                        open_tile_browser(*ed);
                        check_pool_holds_its_file(*ed, work);
                        break;
                }
                current.insert(ed->archives.current);
                const TilePool& pool = ed->pool;
                check(pool.used <= pool.size);
            }
            answer_for_store(platform, *ed);
            finish_editing(*ed);
        }
    } catch (const ProgramExit&) {
    }

    for (size_t i = 0; i < before.size(); ++i) {
        // A link reads whatever the name it leads to holds.
        if (i < names.size() && names[i].kind == Kind::link) {
            continue;
        }
        const int index = static_cast<int>(i);
        const std::optional<std::vector<uint8_t>> after =
            file_bytes(work / archive_file_name(*ed, index));
        if (after == before[i]) {
            continue;
        }
        // Changed: only an archive that was current, sound and read may be,
        // or one that had no file before a later one was saved, written
        // empty.
        check(index < ed->archives.count);
        check(!ed->archives.damaged[i] && !ed->archives.unread[i]);
        check(after.has_value());
        const ParsedArchive written = parse_archive(*after);
        check(!written.damage.any());
        if (current.count(index) == 0) {
            check(!before[i] && written.file.pixels.empty());
            for (int16_t w : written.file.tables.width) {
                check(w == 0);
            }
        }
        check(written.file.header.first == ed->archives.first[i] &&
              written.file.header.last == ed->archives.last[i]);
        if (before[i]) {
            const ParsedArchive old = parse_archive(*before[i]);
            check(!old.damage.any() && old.file.header.first == written.file.header.first &&
                  old.file.trailing == written.file.trailing);
        } else {
            check(written.file.trailing.empty());
        }
    }

    ed.reset();
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
