// Directory entries with hostile names, through the DOS file services, the
// file list and the file selector. The input is split at its zero bytes:
// the first part is the keys for the selector, each later part one entry,
// its first byte the kind (file, picture, directory, links of several
// sorts, FIFO) and the rest its name, any bytes at all, a '/' taken as '\'
// and cut to the 255 bytes an entry may hold.
//
// Each input builds its entries in a directory of its own, made for it and
// removed after it, four levels down so that the selector's ".." and the
// links to ".." never reach outside. What is listed must open: every file
// the search lists opens and reads under the name listed, and every
// directory it lists can be entered.

#include "import/file_list.h"
#include "import/file_selector.h"
#include "import/picture.h"
#include "platform/headless_platform.h"
#include "platform/keys.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tessery;

constexpr size_t k_max_entries = 48;
constexpr size_t k_max_keys    = 32;
// Each Enter may climb one level; the home is four down from the input's
// own directory.
constexpr int k_max_enters = 3;

enum class Kind { file, picture, directory, link_up, link_broken, link_loop, fifo };
constexpr int k_kinds = 7;

void write_bytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A small PCX of 2 by 1 pixels, so that a chosen picture decodes.
constexpr std::string_view k_tiny_pcx("\x0A\x05\x01\x08\0\0\0\0\x01\0\0\0\x02\0\x01\0", 16);

void make_entry(const fs::path& home, Kind kind, const std::string& name) {
    const fs::path at = home / name;
    std::error_code ec;
    switch (kind) {
        case Kind::file:
            write_bytes(at, "");
            break;
        case Kind::picture:
            write_bytes(at, std::string(k_tiny_pcx) + std::string(112, '\0') + "\xC2\x07");
            break;
        case Kind::directory:
            fs::create_directory(at, ec);
            if (!ec) {
                write_bytes(at / "IN.PCX", "");
                fs::create_directory(at / name, ec);
            }
            break;
        case Kind::link_up:
            fs::create_symlink("..", at, ec);
            break;
        case Kind::link_broken:
            fs::create_symlink("nowhere", at, ec);
            break;
        case Kind::link_loop:
            fs::create_symlink(name, at, ec);
            break;
        case Kind::fifo:
            ::mkfifo(at.c_str(), 0644);
            break;
    }
}

std::string upper_case(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return name;
}

// Everything the search lists must be reachable by the name it gives.
void check_listing(Editor& ed, const std::vector<DirEntry>& listed) {
    for (const DirEntry& entry : listed) {
        if (entry.name.empty() || entry.name.find('\\') != std::string::npos ||
            entry.name.find('/') != std::string::npos || !Dosfs::matches(entry.name, entry.name)) {
            std::abort();
        }
        if (entry.name == "." || entry.name == "..") {
            continue;
        }
        if (entry.directory) {
            if (!ed.fs.change_directory(entry.name)) {
                std::abort();
            }
            ed.fs.go_home();
        } else if (!ed.fs.open(entry.name, OpenMode::read) || !ed.fs.read_file(entry.name)) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    for (size_t start = 0; start <= input.size();) {
        size_t end = input.find('\0', start);
        if (end == std::string_view::npos) {
            end = input.size();
        }
        parts.push_back(input.substr(start, end - start));
        start = end + 1;
    }

    char sandbox_name[] = "/tmp/tessery-fuzz-names-XXXXXX";
    if (::mkdtemp(sandbox_name) == nullptr) {
        std::abort();
    }
    const fs::path sandbox = sandbox_name;
    const fs::path home    = sandbox / "a" / "b" / "c" / "home";
    fs::create_directories(home);

    std::vector<std::string> names;
    for (size_t i = 1; i < parts.size() && names.size() < k_max_entries; ++i) {
        if (parts[i].empty()) {
            continue;
        }
        const Kind kind = static_cast<Kind>(static_cast<uint8_t>(parts[i][0]) % k_kinds);
        std::string name(parts[i].substr(1, 255));
        std::replace(name.begin(), name.end(), '/', '\\');
        std::error_code ec;
        if (name.empty() || name == "." || name == ".." ||
            fs::symlink_status(home / name, ec).type() != fs::file_type::not_found) {
            continue;
        }
        make_entry(home, kind, name);
        names.push_back(name);
    }

    HeadlessPlatform platform;
    auto ed = std::make_unique<Editor>(platform, home.string());

    // The services on each name as made and as DOS would have typed it.
    for (const std::string& name : names) {
        for (const std::string& typed : {name, upper_case(name)}) {
            ed->fs.resolve(typed);
            ed->fs.open(typed, OpenMode::read);
            ed->fs.read_file(typed);
            if (ed->fs.change_directory(typed)) {
                ed->fs.find("*.*", dos_attribute::k_directory | dos_attribute::k_hidden);
                ed->fs.go_home();
            }
            Dosfs::matches(typed, name);
        }
    }
    for (uint8_t attribute : {0, 0x02, 0x10, 0x12}) {
        std::vector<DirEntry> listed = ed->fs.find("*.*", attribute);
        check_listing(*ed, listed);
        std::sort(listed.begin(), listed.end(), [](const DirEntry& a, const DirEntry& b) {
            return Dosfs::dos_less(a.name, b.name);
        });
    }

    // The file list as the selector and the capture build it.
    for (std::string_view pattern :
         {k_subdirectory_pattern, std::string_view("*.BMP"), std::string_view("*.PCX"),
          std::string_view("*.GIF"), std::string_view("CAPT????.PCX")}) {
        list_files(*ed, pattern);
    }
    sort_file_list(*ed);
    for (const FileListEntry& entry : ed->import.file_list) {
        if (file_line_text(entry.name, true).size() != 24) {
            std::abort();
        }
    }

    // The selector driven by the input's keys, then the chosen picture
    // loaded by its name.
    int enters = 0;
    for (char c : parts[0].substr(0, k_max_keys)) {
        switch (static_cast<uint8_t>(c) % 6) {
            case 0:
                platform.push_extended(key::k_up);
                break;
            case 1:
                platform.push_extended(key::k_down);
                break;
            case 2:
                platform.push_extended(key::k_left);
                break;
            case 3:
                platform.push_extended(key::k_right);
                break;
            case 4:
                if (enters++ < k_max_enters) {
                    platform.push_key(key::k_enter);
                }
                break;
            case 5:
                platform.push_key(key::k_esc);
                break;
        }
    }
    platform.push_key(key::k_esc);
    try {
        const int chosen = file_selector(*ed);
        if (chosen >= 0) {
            std::string name = ed->import.file_list[static_cast<size_t>(chosen)].name;
            load_picture(*ed, name);
        }
    } catch (const ProgramExit&) {
    }

    ed.reset();
    std::error_code ec;
    fs::remove_all(sandbox, ec);
    return 0;
}
