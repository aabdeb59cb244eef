// tessery: the tile art editor.
//
//   tessery [BASENAME]                              the editor in a window
//   tessery --script FILE [--shots DIR] [BASENAME]  headless, driven by FILE
//   tessery --mute | --help | --version

#include "platform/script/script_platform.h"
#include "platform/sdl/sdl_platform.h"
#include "app/startup.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* k_usage =
    "Usage: tessery [options] [BASENAME]\n"
    "\n"
    "Edits the tile archives BASENAME000.art, BASENAME001.art, ... (tiles000.art\n"
    "and on by default) in the current directory, with palette.dm1, tables.dm1\n"
    "and names.h beside them.\n"
    "\n"
    "Options:\n"
    "  --script FILE  run without a window: keys, mouse and time come from FILE\n"
    "  --shots DIR    where the script's shot items write (default: .)\n"
    "  --mute         no speaker sound\n"
    "  --help         this text\n"
    "  --version      the version\n";

// The whole script, or nullopt when it cannot be read to its end (a
// directory opens but does not read). Pipes are read as well as files.
std::optional<std::string> read_script(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return std::nullopt;
    }
    std::string text;
    char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        return std::nullopt;
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    std::optional<std::string> script_file;
    std::string shots_directory;
    std::optional<std::string_view> base_name;
    tessery::SdlOptions sdl_options;

    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help") {
            std::cout << k_usage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "tessery " << TESSERY_VERSION << "\n";
            return 0;
        }
        if (arg == "--mute") {
            sdl_options.mute = true;
        } else if (arg == "--script" || arg == "--shots") {
            if (i + 1 == argc) {
                std::cerr << "tessery: " << arg << " needs a value\n" << k_usage;
                return 2;
            }
            (arg == "--script" ? script_file.emplace() : shots_directory) = argv[++i];
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            std::cerr << "tessery: unknown option " << arg << "\n" << k_usage;
            return 2;
        } else if (!base_name) {
            base_name = arg;
        }
    }

    // The home directory is where the art is. Without it every file would be
    // looked for, and written, somewhere the user did not start in.
    std::error_code ec;
    const std::string home = std::filesystem::current_path(ec).string();
    if (ec || home.empty()) {
        std::cerr << "tessery: cannot tell the current directory: " << ec.message() << "\n";
        return 1;
    }

    if (script_file) {
        std::optional<std::string> text = read_script(*script_file);
        if (!text) {
            std::cerr << "tessery: cannot read script " << *script_file << "\n";
            return 2;
        }
        if (shots_directory.empty()) {
            shots_directory = home;
        }
        try {
            tessery::ScriptPlatform platform(*text, shots_directory);
            return tessery::run_editor(platform, home, base_name);
        } catch (const tessery::ScriptError& e) {
            std::cerr << *script_file << ":" << e.line << ": " << e.message << "\n";
            return 2;
        }
    }

    std::string error;
    auto platform = tessery::make_sdl_platform(sdl_options, error);
    if (!platform) {
        std::cerr << "tessery: cannot open a window: " << error << "\n";
        return 1;
    }
    return tessery::run_editor(*platform, home, base_name);
}
