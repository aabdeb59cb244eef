#pragma once

// Shared helpers of the tests: temporary directories, little-endian byte
// builders, running the real executable on a script, and reading the
// indexed screenshots it writes.

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <vector>

namespace test {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, removed on
// destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&)            = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    fs::path operator/(std::string_view name) const { return path_ / name; }

  private:
    fs::path path_;
};

// Appends little-endian values to a byte vector.
struct Bytes {
    std::vector<uint8_t> data;
    Bytes& u8(uint8_t v);
    Bytes& u16(uint16_t v);
    Bytes& i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }
    Bytes& u32(uint32_t v);
    Bytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    Bytes& append(const std::vector<uint8_t>& more);
    Bytes& repeat(uint8_t v, size_t count);
    Bytes& text(std::string_view s);
};

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes);
void write_text(const fs::path& path, std::string_view text);
std::vector<uint8_t> read_file(const fs::path& path);
// All regular files of a directory, by name, for "wrote nothing" checks.
std::vector<std::string> list_files(const fs::path& directory);

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Where the program's standard output goes: a file the result reads back,
// or a pipe whose reading end is closed before the program writes.
enum class Output { kept, closed_pipe };

// Runs build/tessery --script in `directory` with the given script text
// (written to a file outside the directory) and extra arguments; shots go to
// `directory`/shots unless the arguments say otherwise. The program starts
// with the default actions of SIGXFSZ and SIGPIPE, as from a shell.
RunResult run_script(const fs::path& directory, std::string_view script,
                     const std::vector<std::string>& extra_args = {}, Output output = Output::kept);

// An indexed screenshot read back: palette indices and the PNG palette.
struct Shot {
    int width  = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette_rgb; // 8-bit red, green, blue per entry
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
Shot read_shot(const fs::path& png);

// Writes the demo art set into a directory with the project's generator.
void make_demo_art(const fs::path& directory);

// What the editor says on standard error when it starts in `directory` and
// finds none of palette.dm1, tables.dm1 and the archive (tiles000.art by
// default) there.
std::string missing_art_report(const std::string& directory,
                               std::string_view archive = "tiles000.art");

// palette.dm1 whose interface colours are easy to tell apart: background 1,
// text 2, status text 3, status background 5, directory 6, every other
// colour white; each shade table row maps every colour to itself.
std::vector<uint8_t> interface_palette();

// tables.dm1 with every glyph but the space a solid block, so that any text
// shows as foreground.
std::vector<uint8_t> block_font_tables();

// While it lives, no file this process writes can grow beyond `bytes`,
// whoever runs the test (root included): a write past it fails with EFBIG
// instead of raising SIGXFSZ. Child processes inherit the limit.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&)            = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    struct sigaction old_action_ = {};
    struct rlimit old_limit_     = {};
};

// While it lives, neither this process nor a child it starts can map more
// than `bytes` of address space: an allocation beyond that fails at once
// with std::bad_alloc, however freely the system overcommits memory.
class AddressSpaceLimit {
  public:
    explicit AddressSpaceLimit(uint64_t bytes);
    ~AddressSpaceLimit();
    AddressSpaceLimit(const AddressSpaceLimit&)            = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

  private:
    struct rlimit old_limit_ = {};
};

// Built with AddressSanitizer, whose allocator ends the program on an
// allocation it cannot make instead of throwing std::bad_alloc, and which
// cannot start under an address space limit.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool k_address_sanitizer = true;
#else
inline constexpr bool k_address_sanitizer = false;
#endif

// Makes `path` a file of `size_bytes` that is one hole from start to end and
// takes no disk space. False, with no file left, when the file system there
// keeps no holes or no file that large.
bool make_sparse_file(const fs::path& path, uint64_t size_bytes);

} // namespace test
