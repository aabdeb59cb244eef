// Saves through the real executable when the machine fails it: the program
// killed at random moments while it writes a 16 MiB archive, a full file
// system, a directory that cannot be written. Whatever happens, the archive
// on disk is the whole old file or the whole new one, and a temporary file a
// killed save left behind is gone after the next save of that archive.

#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <optional>
#include <random>
#include <signal.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TempDir;

constexpr int k_archive_tiles  = 256;
constexpr size_t k_table_bytes = 16 + 8 * k_archive_tiles;

struct ArchiveTile {
    int width;
    int height;
};

// An archive of tiles 0 to 255 with the given sizes (the rest empty) whose
// pixels count up from a start that differs per tile, so that a byte out of
// place shows.
std::vector<uint8_t> archive_of(const std::vector<ArchiveTile>& tiles) {
    Bytes b;
    b.i32(1).i32(static_cast<int32_t>(tiles.size())).i32(0).i32(k_archive_tiles - 1);
    for (int t = 0; t < k_archive_tiles; ++t) {
        b.i16(static_cast<int16_t>(t < static_cast<int>(tiles.size()) ? tiles[t].width : 0));
    }
    for (int t = 0; t < k_archive_tiles; ++t) {
        b.i16(static_cast<int16_t>(t < static_cast<int>(tiles.size()) ? tiles[t].height : 0));
    }
    b.repeat(0, 4 * k_archive_tiles);
    for (size_t t = 0; t < tiles.size(); ++t) {
        const size_t count = static_cast<size_t>(tiles[t].width) * tiles[t].height;
        for (size_t i = 0; i < count; ++i) {
            b.u8(static_cast<uint8_t>(t * 7 + i));
        }
    }
    return b.data;
}

// 31 tiles of 1024 by 512 and one of 1024 by 496: 16,760,832 bytes of
// pixels, as much as the largest tile pool holds once it gives up the tile
// memory.
std::vector<uint8_t> sixteen_mib_archive() {
    std::vector<ArchiveTile> tiles(31, ArchiveTile{1024, 512});
    tiles.push_back({1024, 496});
    return archive_of(tiles);
}

// The keys that paint the middle pixel of tile 0 in colour `colour` and
// quit, saving: the start-up notice's key, the colour stepped up from 0,
// Space, then Esc, "y" to quit and "y" to keep the tile.
std::string paint_and_quit(int colour) {
    std::string script = "Space ";
    for (int i = 0; i < colour; ++i) {
        script += "Shift-Right ";
    }
    return script + "Space Esc \"y\" \"y\"";
}

// The archive with pixel (x, y) of tile 0, a tile `height` rows high, set to
// the colour: tile 0's pixels come first, column by column.
std::vector<uint8_t> with_pixel(std::vector<uint8_t> archive, int height, int x, int y,
                                uint8_t colour) {
    archive[k_table_bytes + static_cast<size_t>(x) * height + y] = colour;
    return archive;
}

// Every entry of the directory but the archive.
std::vector<std::string> entries_besides_archive(const fs::path& directory) {
    std::vector<std::string> names = test::list_files(directory);
    std::erase(names, "tiles000.art");
    return names;
}

// The archive as it is on disk, read in large pieces: it is read after
// every trial.
std::vector<uint8_t> read_archive(const fs::path& path) {
    std::vector<uint8_t> bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ADD_FAILURE() << "cannot open " << path;
        return bytes;
    }
    constexpr size_t k_piece = 1 << 20;
    for (;;) {
        const size_t had = bytes.size();
        bytes.resize(had + k_piece);
        const ssize_t got = ::read(fd, bytes.data() + had, k_piece);
        bytes.resize(had + static_cast<size_t>(std::max<ssize_t>(got, 0)));
        if (got <= 0) {
            break;
        }
    }
    ::close(fd);
    return bytes;
}

// The colour of tile 0's pixel (x, y), a tile `height` rows high, when the
// file is `original` in every other byte; -1 when it is not.
int painted_colour(const std::vector<uint8_t>& file, const std::vector<uint8_t>& original,
                   int height, int x, int y) {
    const size_t at = k_table_bytes + static_cast<size_t>(x) * height + y;
    if (file.size() != original.size() || std::memcmp(file.data(), original.data(), at) != 0 ||
        std::memcmp(file.data() + at + 1, original.data() + at + 1, file.size() - at - 1) != 0) {
        return -1;
    }
    return file[at];
}

// The executable run on a script in a directory, not waited for. Its
// standard output goes to `output`.
class ScriptRun {
  public:
    ScriptRun(const fs::path& directory, const fs::path& script, const fs::path& output) {
        pid_ = ::fork();
        if (pid_ == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            const int out  = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (null < 0 || out < 0 || ::chdir(directory.c_str()) != 0) {
                ::_exit(127);
            }
            ::dup2(null, 0);
            ::dup2(out, 1);
            ::dup2(null, 2);
            ::execl(TESSERY_EXE, TESSERY_EXE, "--script", script.c_str(), "--shots",
                    output.parent_path().c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~ScriptRun() {
        if (!status_) {
            kill_and_wait();
        }
    }
    ScriptRun(const ScriptRun&)            = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

    // Whether it has ended, without waiting.
    bool ended() {
        int status = 0;
        if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = decode(status);
        }
        return status_.has_value();
    }
    // Its exit status, or 128 and the signal that ended it.
    int wait() {
        int status = 0;
        if (!status_) {
            status_ = ::waitpid(pid_, &status, 0) == pid_ ? decode(status) : -1;
        }
        return *status_;
    }
    int kill_and_wait() {
        if (!ended()) {
            ::kill(pid_, SIGKILL);
        }
        return wait();
    }

  private:
    static int decode(int status) {
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// A whole run: its exit status and what it printed.
struct Finished {
    int status;
    std::string out;
};

Finished run_to_end(const fs::path& directory, const TempDir& side, const std::string& keys) {
    test::write_text(side / "script.txt", keys);
    ScriptRun run(directory, side / "script.txt", side / "out.txt");
    const int status               = run.wait();
    const std::vector<uint8_t> out = test::read_file(side / "out.txt");
    return {status, std::string(out.begin(), out.end())};
}

bool running_as_root() {
    return ::geteuid() == 0;
}

// A mount the test made, undone when the test ends however it ends.
class Mounted {
  public:
    explicit Mounted(fs::path at) : at_(std::move(at)) {}
    ~Mounted() { ::umount2(at_.c_str(), MNT_DETACH); }
    Mounted(const Mounted&)            = delete;
    Mounted& operator=(const Mounted&) = delete;

  private:
    fs::path at_;
};

// ------------------------------------------------------------ killed saves

TEST(KilledSave, LeavesTheWholeOldOrTheWholeNewArchiveAndTheNextSaveCleansUp) {
    TempDir dir;
    TempDir side;
    const std::vector<uint8_t> original = sixteen_mib_archive();
    test::write_file(dir / "tiles000.art", original);
    const fs::path script = side / "script.txt";
    const fs::path output = side / "out.txt";

    std::random_device seed_source;
    const unsigned seed = seed_source();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    // One whole run first: its save must hold, and it says how long a run
    // takes here, so that the kills fall over the whole of one.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(run_to_end(dir.path(), side, paint_and_quit(1)).status, 0);
    const auto run_time = std::chrono::steady_clock::now() - started;
    // The middle pixel of the 1024 by 512 tile 0.
    const auto colour_on_disk = [&] {
        return painted_colour(read_archive(dir / "tiles000.art"), original, 512, 512, 256);
    };
    int saved_colour = colour_on_disk();
    ASSERT_EQ(saved_colour, 1);
    ASSERT_TRUE(entries_besides_archive(dir.path()).empty());
    std::uniform_int_distribution<long long> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(run_time).count() * 3 / 2);

    // Odd trials kill at any moment of a run; even ones as soon as the save
    // has made its temporary file, so that many kills land inside a save.
    constexpr int k_trials = 24;
    int left_temporary     = 0;
    for (int trial = 0; trial < k_trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const int colour = 2 + trial;
        test::write_text(script, paint_and_quit(colour));
        const std::vector<std::string> stale = entries_besides_archive(dir.path());

        ScriptRun run(dir.path(), script, output);
        if (trial % 2 == 1) {
            std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        } else {
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (entries_besides_archive(dir.path()).size() <= stale.size() && !run.ended() &&
                   std::chrono::steady_clock::now() < give_up) {
            }
        }
        const int status = run.kill_and_wait();

        const int found = colour_on_disk();
        ASSERT_TRUE(found == saved_colour || found == colour)
            << "the archive is neither the old nor the new file";
        saved_colour                        = found;
        const std::vector<std::string> left = entries_besides_archive(dir.path());
        if (status == 0) {
            // The run ended before the kill: its save removed what earlier
            // killed saves left.
            EXPECT_EQ(found, colour);
            EXPECT_TRUE(left.empty());
        } else {
            EXPECT_EQ(status, 128 + SIGKILL);
            EXPECT_LE(left.size(), stale.size() + 1);
            left_temporary += left.size() > stale.size();
        }
        for (const std::string& name : left) {
            EXPECT_EQ(name.front(), '.') << name << " is not a hidden temporary file";
        }
    }
    // The kills did reach saves part way.
    EXPECT_GT(left_temporary, 0);

    // The next whole save takes every temporary file away.
    ASSERT_EQ(run_to_end(dir.path(), side, paint_and_quit(200)).status, 0);
    EXPECT_EQ(colour_on_disk(), 200);
    EXPECT_TRUE(entries_besides_archive(dir.path()).empty());
}

// ------------------------------------------------------- a full file system

// A 48 by 40 tile and two small ones: a save needs a little over 4 KB.
std::vector<uint8_t> small_archive() {
    return archive_of({{48, 40}, {3, 5}, {2, 2}});
}

TEST(FullFileSystem, KeepsTheOldArchiveAndTheNextRunSaves) {
    if (!running_as_root()) {
        GTEST_SKIP() << "skipped: mounting a small tmpfs needs root, and this runs as user "
                     << ::geteuid();
    }
    TempDir dir;
    const fs::path disk = dir / "disk";
    fs::create_directory(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0) {
        GTEST_SKIP() << "skipped: cannot mount a tmpfs here: " << std::strerror(errno);
    }
    Mounted mounted(disk);
    const std::vector<uint8_t> original = small_archive();
    test::write_file(disk / "tiles000.art", original);
    {
        // Fill what is left to the last byte.
        const int fd = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        std::vector<uint8_t> chunk(4096, 0xEE);
        while (::write(fd, chunk.data(), chunk.size()) > 0) {
        }
        while (::write(fd, chunk.data(), 1) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        ::close(fd);
    }

    // Quitting tries the save, is told it failed, and quitting again quits.
    TempDir side;
    const std::string script = paint_and_quit(9) + " Esc \"y\"";
    const Finished full      = run_to_end(disk, side, script);
    EXPECT_NE(full.out.find("SAVE UNSUCCESSFUL!\n"), std::string::npos);
    EXPECT_EQ(test::read_file(disk / "tiles000.art"), original);
    EXPECT_EQ(test::list_files(disk), (std::vector<std::string>{"filler", "tiles000.art"}));

    fs::remove(disk / "filler");
    const Finished freed = run_to_end(disk, side, script);
    EXPECT_EQ(freed.status, 0);
    EXPECT_EQ(freed.out.find("SAVE UNSUCCESSFUL!"), std::string::npos);
    EXPECT_EQ(test::read_file(disk / "tiles000.art"), with_pixel(original, 40, 24, 20, 9));
    EXPECT_EQ(test::list_files(disk), (std::vector<std::string>{"tiles000.art"}));
}

// ------------------------------------------ writes the system refuses

// A save past the file size limit fails like a save to a full disk: said,
// the old archive kept, and quitting again quits. (The limit's signal would
// otherwise end the program in the middle of the save, the work unsaved.)
TEST(FileSizeLimit, ASavePastItIsReportedAndTheOldArchiveKept) {
    TempDir dir;
    const std::vector<uint8_t> original = small_archive();
    test::write_file(dir / "tiles000.art", original);
    test::RunResult r;
    {
        const test::FileSizeLimit limit(1024);
        r = test::run_script(dir.path(), paint_and_quit(9) + " Esc \"y\"");
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("SAVE UNSUCCESSFUL!\n"), std::string::npos);
    EXPECT_EQ(test::read_file(dir / "tiles000.art"), original);
    EXPECT_EQ(test::list_files(dir.path()), (std::vector<std::string>{"tiles000.art"}));
}

// The texts the program writes on its standard output go nowhere once
// nobody reads it; the work is saved all the same.
TEST(ClosedStandardOutput, TheWorkIsSavedAllTheSame) {
    TempDir dir;
    const std::vector<uint8_t> original = small_archive();
    test::write_file(dir / "tiles000.art", original);
    const test::RunResult r =
        test::run_script(dir.path(), paint_and_quit(9), {}, test::Output::closed_pipe);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::read_file(dir / "tiles000.art"), with_pixel(original, 40, 24, 20, 9));
}

// --------------------------------------------------- a read-only directory

// Makes the directory unwritable, even for root; returns how to undo it, or
// the reason it cannot be done here.
struct ReadOnlyWay {
    const char* name;
    std::function<std::string(const fs::path&)> apply; // "" when done
    std::function<void(const fs::path&)> undo;
};

std::string set_immutable(const fs::path& directory, bool on) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return std::strerror(errno);
    }
    int flags = 0;
    std::string failure;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        failure = std::strerror(errno);
    } else {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) {
            failure = std::strerror(errno);
        }
    }
    ::close(fd);
    return failure;
}

TEST(ReadOnlyDirectory, KeepsTheOldArchiveAndSavesOnceWritableAgain) {
    if (!running_as_root()) {
        GTEST_SKIP() << "skipped: root writes through permission bits, and only root can make a "
                        "directory read-only for itself; this runs as user "
                     << ::geteuid();
    }
    const ReadOnlyWay ways[] = {
        {"read-only bind mount",
         [](const fs::path& d) -> std::string {
             if (::mount(d.c_str(), d.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                 return std::strerror(errno);
             }
             if (::mount(nullptr, d.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
                 0) {
                 std::string failure = std::strerror(errno);
                 ::umount2(d.c_str(), MNT_DETACH);
                 return failure;
             }
             return "";
         },
         [](const fs::path& d) { ::umount2(d.c_str(), MNT_DETACH); }},
        {"immutable flag", [](const fs::path& d) { return set_immutable(d, true); },
         [](const fs::path& d) { set_immutable(d, false); }},
    };
    for (const ReadOnlyWay& way : ways) {
        SCOPED_TRACE(way.name);
        TempDir dir;
        const fs::path art = dir / "art";
        fs::create_directory(art);
        const std::vector<uint8_t> original = small_archive();
        test::write_file(art / "tiles000.art", original);
        const std::string reason = way.apply(art);
        if (!reason.empty()) {
            std::cout << "[  SKIPPED ] " << way.name << ": " << reason << "\n";
            continue;
        }
        struct Undo {
            const ReadOnlyWay& way;
            fs::path at;
            bool done = false;
            void operator()() {
                if (!done) {
                    way.undo(at);
                    done = true;
                }
            }
            ~Undo() { (*this)(); }
        } undo{way, art};

        TempDir side;
        const std::string script = paint_and_quit(7) + " Esc \"y\"";
        const Finished refused   = run_to_end(art, side, script);
        EXPECT_NE(refused.out.find("SAVE UNSUCCESSFUL!\n"), std::string::npos);
        EXPECT_EQ(test::read_file(art / "tiles000.art"), original);

        undo();
        EXPECT_EQ(test::list_files(art), (std::vector<std::string>{"tiles000.art"}));
        const Finished saved = run_to_end(art, side, script);
        EXPECT_EQ(saved.status, 0);
        EXPECT_EQ(test::read_file(art / "tiles000.art"), with_pixel(original, 40, 24, 20, 7));
        EXPECT_EQ(test::list_files(art), (std::vector<std::string>{"tiles000.art"}));
    }
}

} // namespace
