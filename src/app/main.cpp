// tessery: the tile art editor.
//
//   tessery [-C DIR] [--mute] [BASENAME]                   the editor in a window
//   tessery --script FILE [--shots DIR] [-C DIR] [BASENAME] headless, driven by FILE
//   tessery --help | --version

#include "app/startup.h"
#include "platform/end_signal.h"
#include "platform/script/script_platform.h"
#include "platform/sdl/sdl_platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* k_usage =
    "Usage: tessery [-C DIR] [--mute] [BASENAME]\n"
    "       tessery --script FILE [--shots DIR] [-C DIR] [BASENAME]\n"
    "\n"
    "Edits the tile art of the current directory in a window: the tile archives\n"
    "tiles000.art, tiles001.art, ... with palette.dm1, tables.dm1 and names.h\n"
    "beside them. A BASENAME names the archives by its first five characters,\n"
    "padded with '_': 'tessery ab' edits ab___000.art, ab___001.art, ... and\n"
    "'tessery sprites' edits sprit000.art, sprit001.art, ...\n"
    "\n"
    "Options:\n"
    "  -C DIR         start in DIR, as if tessery had been started there\n"
    "  --mute         no speaker sound\n"
    "  --script FILE  run without a window: keys, mouse and time come from FILE\n"
    "  --shots DIR    where the script's shot items write (default: the art directory)\n"
    "  --help         this text\n"
    "  --version      the version\n"
    "\n"
    "In the editor F1 shows the keys; Esc then y quits and saves. Without art in the\n"
    "directory the editor starts empty; make-demo-art DIR writes a demo art set.\n"
    "Exit status: 0 when the editor ends, 1 on a failure, 2 on a wrong command line,\n"
    "3 when a script runs out of keys or stalls.\n";

void say(const std::string& message) {
    std::cerr << "tessery: " << message << "\n";
}

int wrong_use(const std::string& message) {
    say(message);
    std::cerr << "Try 'tessery --help' for more.\n";
    return 2;
}

// The whole script, or nullopt (with the reason) when it cannot be read to
// its end (a directory opens but does not read). Pipes are read as well as
// files.
std::optional<std::string> read_script(const std::string& path, std::string& reason) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    char chunk[65536];
    size_t got = 0;
    errno      = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, got);
    }
    const bool failed = std::ferror(file) != 0;
    reason            = std::strerror(errno != 0 ? errno : EIO);
    std::fclose(file);
    if (failed) {
        return std::nullopt;
    }
    return text;
}

// Why shots cannot be written into the directory, or empty when they can.
std::string shots_directory_problem(const std::string& directory) {
    struct stat info {};
    if (stat(directory.c_str(), &info) != 0) {
        return std::strerror(errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return std::strerror(ENOTDIR);
    }
    if (access(directory.c_str(), W_OK | X_OK) != 0) {
        return std::strerror(errno);
    }
    return {};
}

struct CommandLine {
    std::optional<std::string> script_file;
    std::optional<std::string> shots_directory;
    std::vector<std::string> directories; // -C, in order
    std::optional<std::string> base_name;
    tessery::SdlOptions sdl_options;
};

int run(const CommandLine& line, const std::string& home) {
    const std::optional<std::string_view> base_name =
        line.base_name ? std::optional<std::string_view>(*line.base_name) : std::nullopt;
    if (line.script_file) {
        std::string reason;
        std::optional<std::string> text = read_script(*line.script_file, reason);
        if (!text) {
            return wrong_use("cannot read the script " + *line.script_file + ": " + reason);
        }
        const std::string shots = line.shots_directory.value_or(home);
        try {
            tessery::ScriptPlatform platform(*text, shots);
            // A script without shots runs wherever it is given, a directory
            // that cannot be written included.
            if (const std::string problem =
                    platform.takes_shots() ? shots_directory_problem(shots) : std::string();
                !problem.empty()) {
                say("cannot write shots into " + shots + ": " + problem);
                return 1;
            }
            const int status = tessery::run_editor(platform, home, base_name);
            // A shot that could not be written was said when it was due; the
            // run did not give what it was asked for.
            return status == 0 && platform.shot_failed() ? 1 : status;
        } catch (const tessery::ScriptError& e) {
            std::cerr << "tessery: " << *line.script_file << ":" << e.line << ": " << e.message
                      << "\n";
            return 2;
        }
    }

    std::string error;
    auto platform = tessery::make_sdl_platform(line.sdl_options, error);
    if (!platform) {
        say("cannot open a window: " + error + "; tessery --script FILE runs without one");
        return 1;
    }
    return tessery::run_editor(*platform, home, base_name);
}

} // namespace

int main(int argc, char** argv) {
    CommandLine line;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
            // The first is the base name; the DOS program read no others.
            if (!line.base_name) {
                line.base_name = std::string(arg);
            }
        } else if (arg == "--") {
            options_end = true;
        } else if (arg == "--help") {
            std::cout << k_usage;
            return 0;
        } else if (arg == "--version") {
            std::cout << "tessery " << TESSERY_VERSION << "\n";
            return 0;
        } else if (arg == "--mute") {
            line.sdl_options.mute = true;
        } else if (arg == "--script" || arg == "--shots" || arg == "-C") {
            if (i + 1 == argc) {
                return wrong_use(std::string(arg) + " needs a value");
            }
            const std::string value = argv[++i];
            if (arg == "--script") {
                line.script_file = value;
            } else if (arg == "--shots") {
                line.shots_directory = value;
            } else {
                line.directories.push_back(value);
            }
        } else if (arg.starts_with("-C")) {
            line.directories.emplace_back(arg.substr(2));
        } else {
            return wrong_use("unknown option " + std::string(arg));
        }
    }

    // As git, make and tar do: every later path is taken from there.
    for (const std::string& directory : line.directories) {
        if (chdir(directory.c_str()) != 0) {
            say("cannot change to the directory " + directory + ": " + std::strerror(errno));
            return 1;
        }
    }

    // The home directory is where the art is. Without it every file would be
    // looked for, and written, somewhere the user did not start in.
    std::error_code ec;
    const std::string home = std::filesystem::current_path(ec).string();
    if (ec || home.empty()) {
        say("cannot tell the current directory: " + ec.message());
        return 1;
    }

    // The base name names archives in the art directory; a path there is
    // the user asking for another directory. The editor's file names take a
    // backslash for a separator as DOS does, so it is one here too.
    if (line.base_name) {
        const std::string& name = *line.base_name;
        if (const size_t separator = name.find_first_of("/\\"); separator != std::string::npos) {
            return wrong_use("the base name " + name + " holds '" + name[separator] +
                             "': it names archives of the art directory; to edit "
                             "the art of another directory, use tessery -C DIR");
        }
        if (std::filesystem::is_directory(name, ec)) {
            return wrong_use(name +
                             " is a directory, not a base name; to edit the art in it, "
                             "use tessery -C " +
                             name);
        }
    }

    tessery::survive_refused_writes();
    tessery::catch_end_signals();
    try {
        return run(line, home);
    } catch (const tessery::EndSignal& signal) {
        // The work is kept; the program ends as the signal asked.
        std::cout.flush();
        tessery::end_by_signal(signal.signal);
    }
}
