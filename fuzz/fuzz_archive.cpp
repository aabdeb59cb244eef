// Feeds arbitrary bytes to the archive reader as tiles000.art: the start-up
// scan, the load of tile 0, filling the edit buffer from each tile of the
// archive, a store of an edited tile and the save that follows. Whatever the
// file holds, nothing may be read or written outside the tables, the pool
// and the edit buffer.

#include "archive/tile_archive.h"
#include "platform/headless_platform.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string& work_directory() {
    static const std::string directory = [] {
        char name[] = "/tmp/tessery-fuzz-archive-XXXXXX";
        if (!mkdtemp(name)) {
            std::abort();
        }
        return std::string(name);
    }();
    return directory;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessery;
    const std::string path = work_directory() + "/tiles000.art";
    FILE* f                = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::abort();
    }
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    HeadlessPlatform platform;
    // A small pool keeps each run quick and makes "does not fit" reachable.
    platform.set_largest_block(2 * 1048576);
    platform.push_text("yyyy");
    Editor ed(platform, work_directory());
    try {
        if (!size_tile_pool(ed)) {
            return 0;
        }
        clear_tile_tables(ed);
        scan_archives(ed);
        load_archive_of_tile(ed, 0);
        const int last = std::min(ed.archives.last[0], 300);
        for (int t = 0; t <= last; ++t) {
            fill_edit_buffer(ed, t);
        }
        fill_edit_buffer(ed, 0);
        ed.edit.width  = 3;
        ed.edit.height = 2;
        ed.edit.state  = EditState::edited;
        store_edit_buffer(ed, 0);
        save_current_archive(ed);
        load_archive_of_tile(ed, std::clamp(last + 1, 0, k_tile_count - 1));
    } catch (const ProgramExit&) {
    }
    return 0;
}
