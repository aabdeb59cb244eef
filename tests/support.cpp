/*
 * Supplies the tests with input files, runs the built editor on them and reads back what it
 * produced. The byte builders assemble file contents in memory and write_file puts them into a
 * directory, often a TempDir. There run_script starts the executable as a child process, waits for
 * it and collects its exit status and both output streams, while read_shot turns a screenshot back
 * into palette indices. The two limit classes lower a limit of this whole process for their
 * lifetime, so a child started meanwhile inherits it.
 */
#include "support.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test {

TempDir::TempDir() {
    std::random_device rd;
    // create_directory returns false for a directory that already exists, so a number in use leads
    // to another draw. A real failure throws and leaves the loop that way.
    for (;;) {
        auto candidate = fs::temp_directory_path() / ("tessery-test-" + std::to_string(rd()));
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
}

TempDir::~TempDir() {
    // The error_code overload reports a failed removal instead of throwing; an exception leaving a
    // destructor would end the test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

Bytes& Bytes::u8(uint8_t v) {
    data.push_back(v);
    return *this;
}
Bytes& Bytes::u16(uint16_t v) {
    // Low byte first: 0x1234 is stored as 34 12.
    data.push_back(v & 0xFF);
    data.push_back(v >> 8);
    return *this;
}
Bytes& Bytes::u32(uint32_t v) {
    // The shifts are 0, 8, 16 and 24, so 0x0102FF05 is stored as 05 FF 02 01.
    for (int i = 0; i < 4; ++i) {
        data.push_back((v >> (8 * i)) & 0xFF);
    }
    return *this;
}
// `more` has to be another vector than `data`, since insert may not read from the vector it is
// growing.
Bytes& Bytes::append(const std::vector<uint8_t>& more) {
    data.insert(data.end(), more.begin(), more.end());
    return *this;
}
Bytes& Bytes::repeat(uint8_t v, size_t count) {
    data.insert(data.end(), count, v);
    return *this;
}
Bytes& Bytes::text(std::string_view s) {
    data.insert(data.end(), s.begin(), s.end());
    return *this;
}

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state that the write does not clear, so this
    // check covers the open too.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void write_text(const fs::path& path, std::string_view text) {
    write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> list_files(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order; sorting lets two listings be compared directly.
    // Subdirectories are listed by name but not entered.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// A file that cannot be opened gives an empty string, unlike in read_file, so a child that ended
// before creating its output files still yields a result.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Returns the child's exit status, or 128 plus the signal number when a signal ended it: a write
// to the closed pipe raises SIGPIPE (13) and gives 141. 127 also stands for a child that failed
// before or at the exec, and -1 for a pipe that could not be made. The program path, `out` and
// `err` are used after the chdir, so relative ones would count from `directory`.
int run_in(const fs::path& directory, const std::vector<std::string>& argv, const fs::path& out,
           const fs::path& err, Output output) {
    int pipe_ends[2] = {-1, -1};
    if (output == Output::closed_pipe) {
        if (::pipe(pipe_ends) != 0) {
            return -1;
        }
        // Nobody reads from the start: the program's first write fails.
        ::close(pipe_ends[0]);
        pipe_ends[0] = -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(directory.c_str()) != 0) {
            // _exit rather than exit: the child holds copies of this process's stdio buffers and
            // exit handlers, and must neither flush nor run them.
            _exit(127);
        }
        // With closed_pipe the output file is still created here, but descriptor 1 is then
        // replaced by the pipe, so the file stays empty. Input from /dev/null ends at once instead
        // of waiting for a terminal.
        if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr) ||
            !freopen("/dev/null", "r", stdin)) {
            _exit(127);
        }
        if (output == Output::closed_pipe) {
            // Standard output is a pipe nobody reads any more, as after
            // `tessery | head -1`.
            if (::dup2(pipe_ends[1], STDOUT_FILENO) < 0) {
                _exit(127);
            }
            ::close(pipe_ends[1]);
        }
        // The program starts with the signals a shell gives it, whatever
        // this test process does with them (FileSizeLimit ignores SIGXFSZ
        // here, and an ignored signal stays ignored across exec).
        std::signal(SIGXFSZ, SIG_DFL);
        std::signal(SIGPIPE, SIG_DFL);
        std::vector<char*> args;
        for (const auto& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        // execv finds the end of the arguments by this null pointer. The other pointers refer to
        // the strings in `argv`, which outlive the call.
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    if (output == Output::closed_pipe) {
        ::close(pipe_ends[1]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

RunResult run_script(const fs::path& directory, std::string_view script,
                     const std::vector<std::string>& extra_args, Output output) {
    // The process id separates test programs running at the same time, the counter separates runs
    // within one of them.
    static int counter = 0;
    auto side          = fs::temp_directory_path() /
                ("tessery-run-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(side);
    write_text(side / "script.txt", script);
    fs::create_directories(directory / "shots");
    std::vector<std::string> argv = {TESSERY_EXE, "--script", (side / "script.txt").string()};
    bool has_shots                = false;
    for (const auto& a : extra_args) {
        has_shots = has_shots || a == "--shots";
    }
    // A --shots among the extra arguments replaces the default one; `directory`/shots then
    // normally stays empty and is removed at the end.
    if (!has_shots) {
        argv.push_back("--shots");
        argv.push_back((directory / "shots").string());
    }
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    RunResult result;
    result.status = run_in(directory, argv, side / "out.txt", side / "err.txt", output);
    // Both streams have to be read before their directory is removed below.
    result.out    = slurp(side / "out.txt");
    result.err    = slurp(side / "err.txt");
    std::error_code ec;
    fs::remove_all(side, ec);
    // An empty shots directory goes, so that a listing of `directory` shows no entry the test did
    // not cause.
    if (fs::is_empty(directory / "shots", ec)) {
        fs::remove(directory / "shots", ec);
    }
    return result;
}

Shot read_shot(const fs::path& png) {
    FILE* f = std::fopen(png.c_str(), "rb");
    if (!f) {
        throw std::runtime_error("no screenshot " + png.string());
    }
    png_structp p  = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    // No error handler was given, so libpng reports a failure in the calls below by jumping back
    // here with a nonzero value.
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_read_struct(&p, &info, nullptr);
        std::fclose(f);
        throw std::runtime_error("bad screenshot " + png.string());
    }
    png_init_io(p, f);
    png_read_info(p, info);
    Shot shot;
    shot.width  = static_cast<int>(png_get_image_width(p, info));
    shot.height = static_cast<int>(png_get_image_height(p, info));
    // Each row below has room for `width` bytes, which fits one byte per pixel; a wider format
    // would write past it.
    if (png_get_color_type(p, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(p, info) != 8) {
        png_destroy_read_struct(&p, &info, nullptr);
        std::fclose(f);
        throw std::runtime_error("screenshot is not 8-bit indexed: " + png.string());
    }
    png_colorp colours = nullptr;
    int count          = 0;
    // The palette stays the property of `info`, so its entries are copied before the structs are
    // destroyed.
    png_get_PLTE(p, info, &colours, &count);
    for (int i = 0; i < count; ++i) {
        shot.palette_rgb.push_back(colours[i].red);
        shot.palette_rgb.push_back(colours[i].green);
        shot.palette_rgb.push_back(colours[i].blue);
    }
    shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
    std::vector<png_bytep> rows(shot.height);
    for (int y = 0; y < shot.height; ++y) {
        // The rows lie end to end in one buffer, which puts pixel (x, y) at y * width + x, where
        // Shot::at looks for it.
        rows[y] = shot.pixels.data() + static_cast<size_t>(y) * shot.width;
    }
    png_read_image(p, rows.data());
    png_destroy_read_struct(&p, &info, nullptr);
    std::fclose(f);
    return shot;
}

void make_demo_art(const fs::path& directory) {
    fs::create_directories(directory);
    // The single quotes keep a path with spaces together as one argument when the shell splits the
    // command.
    std::string command = std::string(TESSERY_DEMO_ART_TOOL) + " '" + directory.string() + "'";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("make-demo-art failed");
    }
}

// `directory` is inserted as given in the first three lines, so it has to be spelled as the
// program prints it.
std::string missing_art_report(const std::string& directory, std::string_view archive) {
    const std::string in = " in " + directory + ": ";
    return "tessery: no palette.dm1" + in +
           "every colour is black until a grab adopts a picture's palette\n"
           "tessery: no tables.dm1" +
           in + "the edit screen's texts show no letters\n" + "tessery: no " +
           std::string(archive) + in +
           "the tiles start empty, and stored tiles go into a new archive of that name\n"
           "tessery: demo art to start from: make-demo-art DIR writes a whole art set into DIR "
           "(it is built beside tessery; make run starts the editor on one)\n";
}

// Components run from 0 to 63. Colours 2 and 3 differ by 2 in blue alone, which keeps text and
// status text distinct. The result is 768 bytes of colours and 32 * 256 = 8192 of shade table,
// 8960 in all.
std::vector<uint8_t> interface_palette() {
    Bytes b;
    for (int c = 0; c < 256; ++c) {
        switch (c) {
            case 1:
                b.u8(0).u8(0).u8(0);
                break;
            case 2:
                b.u8(48).u8(48).u8(48);
                break;
            case 3:
                b.u8(48).u8(48).u8(50);
                break;
            case 5:
                b.u8(32).u8(16).u8(12);
                break;
            case 6:
                b.u8(32).u8(63).u8(32);
                break;
            default:
                b.u8(63).u8(63).u8(63);
                break;
        }
    }
    for (int s = 0; s < 32; ++s) {
        for (int c = 0; c < 256; ++c) {
            b.u8(static_cast<uint8_t>(c));
        }
    }
    return b.data;
}

std::vector<uint8_t> block_font_tables() {
    std::vector<uint8_t> tables(6400, 0);
    // Glyph c takes the 8 bytes from 5376 + 8 * c: 'A' (65) starts at 5896, and code 127 ends at
    // 6399, the last byte. Codes up to 32, the space, stay blank.
    for (int c = 33; c < 128; ++c) {
        for (int row = 0; row < 8; ++row) {
            tables[5376 + 8 * c + row] = 0xFF;
        }
    }
    return tables;
}

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
    struct sigaction ignore = {};
    // The signal is ignored before the limit drops, so no write in between can end the process.
    // The destructor goes the other way round for the same reason.
    ignore.sa_handler       = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &old_action_);
    ::getrlimit(RLIMIT_FSIZE, &old_limit_);
    struct rlimit limit = old_limit_;
    // Only the soft limit moves; a lowered hard limit could not be raised again without privilege.
    limit.rlim_cur      = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_limit_);
    ::sigaction(SIGXFSZ, &old_action_, nullptr);
}

// Each object restores the limit it found, so nested ones have to end in reverse order, as scopes
// do.
AddressSpaceLimit::AddressSpaceLimit(uint64_t bytes) {
    ::getrlimit(RLIMIT_AS, &old_limit_);
    struct rlimit limit = old_limit_;
    limit.rlim_cur      = bytes;
    ::setrlimit(RLIMIT_AS, &limit);
}

AddressSpaceLimit::~AddressSpaceLimit() {
    ::setrlimit(RLIMIT_AS, &old_limit_);
}

bool make_sparse_file(const fs::path& path, uint64_t size_bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return false;
    }
    // A file system without holes would write every byte of a grown file:
    // a small probe shows which kind it is before the file grows to its size.
    const off_t probe_bytes = off_t{64} << 20;
    struct stat st;
    // st_blocks counts the blocks really allocated, so 0 means one hole. The && order matters: the
    // file grows to its full size only after the 64 MiB probe took no blocks, and is then checked
    // again.
    const bool sparse = ::ftruncate(fd, probe_bytes) == 0 && ::fstat(fd, &st) == 0 &&
                        st.st_blocks == 0 && ::ftruncate(fd, static_cast<off_t>(size_bytes)) == 0 &&
                        ::fstat(fd, &st) == 0 && st.st_blocks == 0;
    ::close(fd);
    if (!sparse) {
        std::error_code ec;
        fs::remove(path, ec);
    }
    return sparse;
}

} // namespace test
