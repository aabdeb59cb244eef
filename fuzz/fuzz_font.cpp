// The font reader on arbitrary tables.dm1 contents: any length, any bytes.

#include "platform/headless_platform.h"
#include "shell/display.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string& work_directory() {
    static const std::string directory = [] {
        char pattern[]   = "/tmp/tessery-fuzz-font-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) {
            std::abort();
        }
        std::atexit([] {
            std::remove((work_directory() + "/tables.dm1").c_str());
            std::remove(work_directory().c_str());
        });
        return std::string(made);
    }();
    return directory;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = work_directory() + "/tables.dm1";
    FILE* file             = std::fopen(path.c_str(), "wb");
    if (!file) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    tessery::HeadlessPlatform platform;
    tessery::Editor ed(platform, work_directory());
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
