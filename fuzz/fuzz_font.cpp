// The font reader on arbitrary tables.dm1 contents: any length, any bytes.

#include "platform/headless_platform.h"
#include "screen/display.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A directory of its own for the whole run, removed at exit. Kept in a plain
// array so that it outlives every other static.
char g_directory[] = "/tmp/tessery-fuzz-font-XXXXXX";
char g_file[sizeof g_directory + 16];

void remove_work_files() {
    std::remove(g_file);
    std::remove(g_directory);
}

const char* work_directory() {
    static const bool made = [] {
        if (!mkdtemp(g_directory)) {
            std::abort();
        }
        std::snprintf(g_file, sizeof g_file, "%s/tables.dm1", g_directory);
        std::atexit(remove_work_files);
        return true;
    }();
    (void)made;
    return g_directory;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string directory = work_directory();
    FILE* file                  = std::fopen(g_file, "wb");
    if (!file) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    tessery::HeadlessPlatform platform;
    tessery::Editor ed(platform, directory);
    const bool whole = tessery::load_font(ed);
    if (whole != (size >= 5376 + 1024)) {
        std::abort();
    }
    // Text drawn with whatever glyphs were read stays inside display memory.
    tessery::graphics_setup(ed);
    std::string all(255, ' ');
    for (int i = 0; i < 255; ++i) {
        all[i] = static_cast<char>(i + 1);
    }
    tessery::draw_text(ed, 1000, 250, 15, 3, all);
    tessery::draw_text(ed, 1, 0, 15, tessery::k_text_xor, all);
    return 0;
}
