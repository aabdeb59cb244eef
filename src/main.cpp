// tessery: the tile art editor.
//
//   tessery [BASENAME]                              the editor in a window
//   tessery --script FILE [--shots DIR] [BASENAME]  headless, driven by FILE
//   tessery --mute | --help | --version

#include "platform/script/script_platform.h"
#include "platform/sdl/sdl_platform.h"
#include "shell/startup.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// Turns the command line into either a scripted platform or a window, then hands whichever it
// built to the same run_editor, with the starting directory and the optional base name. The exit
// status is run_editor's own once the editor runs; before that, 2 means a bad option or script and
// 1 a window that did not open.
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

} // namespace

int main(int argc, char** argv) {
    std::optional<std::string> script_file;
    std::string shots_directory;
    std::optional<std::string_view> base_name;
    tessery::SdlOptions sdl_options;

    // Arguments act in order: "--help --bogus" prints the help and returns 0, while "--bogus
    // --help" stops at the unknown option with 2.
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
        // An option that takes a value must have an argument after it; a trailing "--script" falls
        // through to the unknown option branch. Given twice, the later value wins.
        if (arg == "--mute") {
            sdl_options.mute = true;
        } else if ((arg == "--script" || arg == "--shots") && i + 1 < argc) {
            (arg == "--script" ? script_file.emplace() : shots_directory) = argv[++i];
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            std::cerr << "tessery: unknown option " << arg << "\n" << k_usage;
            return 2;
        } else if (!base_name) {
            // Only the first name counts, and later ones are ignored. The view points into argv,
            // which outlives the editor's run.
            base_name = arg;
        }
    }

    // With an error code, a failed lookup gives an empty path instead of throwing.
    std::error_code ec;
    const std::string home = std::filesystem::current_path(ec).string();

    if (script_file) {
        std::ifstream in(*script_file, std::ios::binary);
        if (!in) {
            std::cerr << "tessery: cannot read script " << *script_file << "\n";
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        if (shots_directory.empty()) {
            shots_directory = home;
        }
        // The run is inside the try as well as the construction, so a ScriptError from either is
        // reported with its script line.
        try {
            tessery::ScriptPlatform platform(text.str(), shots_directory);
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
