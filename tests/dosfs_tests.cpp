/*
 * Exercises the Dosfs class, which gives DOS-style access to a directory: names without regard to
 * case, backslashes as separators, wildcard patterns, and saves that replace a file as a whole.
 * Nearly every test makes its own temporary directory, fills it directly through the file system,
 * calls Dosfs, and then checks the disk through helpers that go around Dosfs, so a fault cannot
 * hide behind its own reading. Pattern matching is checked twice, against a table and against a
 * slow recursive matcher on random input. The save tests also fork a child that dies while
 * writing, to see which temporary files later saves remove or leave. Many tests keep names that
 * differ only in case side by side, so they need a file system that tells case apart.
 */
#include "platform/dosfs.h"

#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessery {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::vector<uint8_t> bytes_of(std::string_view text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string text_of(const fs::path& path) {
    std::vector<uint8_t> bytes = test::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// Makes a single read of at most 64 bytes from the current position and cuts the string to what
// came back. Test contents read through it must stay within 64 bytes, or the comparison sees only
// their start.
std::string read_all(DosFile& file) {
    std::string text(64, '\0');
    text.resize(file.read(text.data(), text.size()));
    return text;
}

// Every entry of a directory, hidden ones and directories included, so that a
// temporary file left behind shows.
std::vector<std::string> entries_of(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives entries in no fixed order and leaves out "." and "..". Sorting by
    // bytes lets callers compare with a literal list, in which "." comes before capitals and
    // capitals before small letters.
    std::sort(names.begin(), names.end());
    return names;
}

mode_t permissions_of(const fs::path& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the nine permission bits with set-user-ID,
    // set-group-ID and sticky, so the result compares directly with an octal mode such as 0640.
    return st.st_mode & 07777;
}

mode_t current_umask() {
    // The mask can be read here only by setting another, so the process has a mask of 0 until the
    // next call puts the old one back. A thread creating a file in between would get wider
    // permissions.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool running_as_root() {
    return ::geteuid() == 0;
}

// Changes ASCII letters alone, whatever the locale, so other bytes in a temporary directory's path
// stay as they are.
std::string upper_case(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// ---------------------------------------------------------------- open

TEST(DosfsOpen, NamesResolveWithoutRegardToCase) {
    TempDir dir;
    fs::create_directory(dir / "Art");
    test::write_text(dir / "PALETTE.DM1", "palette");
    test::write_text(dir / "Art" / "Walls.PCX", "walls");
    Dosfs dosfs(dir.str());

    // The name is a std::string and not a char pointer because one case holds a zero byte and
    // another is built from the temporary directory's path.
    struct Case {
        std::string name;
        const char* contents; // null: does not open
    };
    // The rows cover both separators, dot parts and an absolute path, then the refusals: a wrong
    // directory, a file used as a directory, a directory itself and an empty name. The last name
    // is 13 bytes long, with a zero byte after the 11 of "palette.dm1". Cut at that byte it would
    // name a file that exists, so the whole name has to be refused.
    const Case cases[] = {
        {"palette.dm1", "palette"},
        {"Palette.Dm1", "palette"},
        {"PALETTE.DM1", "palette"},
        {"art/walls.pcx", "walls"},
        {"ART\\WALLS.PCX", "walls"},
        {"./art/../palette.dm1", "palette"},
        {dir.str() + "/palette.DM1", "palette"},
        {"palette.dm2", nullptr},
        {"art/palette.dm1", nullptr},
        {"palette.dm1/x", nullptr},
        {"art", nullptr},
        {"", nullptr},
        {std::string("palette.dm1\0x", 13), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<DosFile> file = dosfs.open(c.name, OpenMode::read);
        if (c.contents == nullptr) {
            EXPECT_EQ(file, nullptr);
        } else {
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(read_all(*file), c.contents);
        }
    }
}

TEST(DosfsOpen, ExactCaseIsPreferredThenSmallestRealName) {
    TempDir dir;
    test::write_text(dir / "foo.txt", "lower");
    test::write_text(dir / "Foo.txt", "mixed");
    test::write_text(dir / "FOO.TXT", "upper");
    Dosfs dosfs(dir.str());

    // The first three rows each have an exact match and must give that file, though the other two
    // match as well. In the last, "FOO.TXT" beats "Foo.txt" at the second byte, 'O' (0x4F) against
    // 'o' (0x6F), and beats "foo.txt" at the first.
    const std::pair<const char*, const char*> cases[] = {
        {"foo.txt", "lower"},
        {"Foo.txt", "mixed"},
        {"FOO.TXT", "upper"},
        // No exact match: "FOO.TXT" is the smallest of the three by bytes.
        {"fOO.txt", "upper"},
    };
    for (const auto& [name, contents] : cases) {
        SCOPED_TRACE(name);
        std::unique_ptr<DosFile> file = dosfs.open(name, OpenMode::read);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(read_all(*file), contents);
    }
}

TEST(DosfsOpen, CreatingAMatchingNameWritesTheExistingFile) {
    TempDir dir;
    fs::create_directory(dir / "Art");
    test::write_text(dir / "PALETTE.DM1", "ABCDEF");
    Dosfs dosfs(dir.str());

    {
        // The inner block ends the life of the file object, and so closes it, before the contents
        // are read back from disk. The write starts at position 0 and the old bytes are kept, so
        // "xy" over "ABCDEF" gives "xyCDEF".
        std::unique_ptr<DosFile> file = dosfs.open("palette.dm1", OpenMode::create_keep);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->write("xy", 2), 2u);
    }
    EXPECT_EQ(text_of(dir / "PALETTE.DM1"), "xyCDEF");
    // The list still holds the one old name. A second file called "palette.dm1" would show here,
    // as it would after the truncating open below.
    EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"Art", "PALETTE.DM1"}));

    {
        std::unique_ptr<DosFile> file = dosfs.open("Palette.Dm1", OpenMode::create_truncate);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->write("z", 1), 1u);
    }
    EXPECT_EQ(text_of(dir / "PALETTE.DM1"), "z");
    EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"Art", "PALETTE.DM1"}));

    // A new name is created as written, in the directory its path names.
    EXPECT_NE(dosfs.open("art/New.Bmp", OpenMode::create_truncate), nullptr);
    // The directory part "art" is matched to the real "Art", while the last part, which matches
    // nothing, keeps the case it was written in.
    EXPECT_EQ(entries_of(dir / "Art"), (std::vector<std::string>{"New.Bmp"}));

    // Creating a file does not create the directories on its path, and a name that is a directory,
    // ends in a separator or is empty gives no file.
    for (const char* name : {"missing/new.bmp", "art", "art/", "..", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dosfs.open(name, OpenMode::create_keep), nullptr);
    }
}

TEST(DosfsOpen, EveryModeOnExistingAndMissingFiles) {
    struct Case {
        OpenMode mode;
        bool creates_missing;
        bool truncates;
        bool can_read;
        bool can_write;
    };
    // Each row gives the mode, then whether it creates a missing file, empties an existing one,
    // can read and can write. create_truncate cannot read back what it wrote, whereas create_keep
    // both reads and writes.
    const Case cases[] = {
        {OpenMode::read, false, false, true, false},
        {OpenMode::write, false, false, false, true},
        {OpenMode::read_write, false, false, true, true},
        {OpenMode::create_truncate, true, true, false, true},
        {OpenMode::create_keep, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        TempDir dir;
        test::write_text(dir / "DATA.BIN", "0123456789");
        Dosfs dosfs(dir.str());
        {
            std::unique_ptr<DosFile> file = dosfs.open("data.bin", c.mode);
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->size(), c.truncates ? 0 : 10);
            char got[3] = {};
            // Reading in a mode without read access gives a count of 0, the same as at the end of
            // a file. The write below reports a refusal in the same way.
            size_t read = file->read(got, 3);
            if (c.can_read) {
                EXPECT_EQ(read, 3u);
                EXPECT_EQ(std::string(got, read), "012");
            } else {
                EXPECT_EQ(read, 0u);
            }
            // An absolute seek puts every mode at the same place, whether or not the read before
            // it moved the position. Byte 0 is left unwritten on purpose.
            EXPECT_EQ(file->seek(1, SeekFrom::start), 1);
            EXPECT_EQ(file->write("ab", 2), c.can_write ? 2u : 0u);
        }
        // In the emptied file, writing "ab" at position 1 leaves a zero byte at position 0, three
        // bytes in all. The length is given because that zero would otherwise end the literal at
        // once. In a kept file the same write replaces '1' and '2', which gives "0ab3456789".
        std::string expected = c.truncates ? std::string("\0ab", 3) : "0123456789";
        if (c.can_write && !c.truncates) {
            expected = "0ab3456789";
        }
        EXPECT_EQ(text_of(dir / "DATA.BIN"), expected);

        std::unique_ptr<DosFile> missing = dosfs.open("Missing.bin", c.mode);
        // The modes that may not create must also leave nothing on disk, so the returned pointer
        // and the directory are both checked. The created file has the case that was asked for.
        EXPECT_EQ(missing != nullptr, c.creates_missing);
        EXPECT_EQ(fs::exists(dir / "Missing.bin"), c.creates_missing);
        if (missing) {
            EXPECT_EQ(missing->size(), 0);
        }
    }
}

TEST(DosfsOpen, OnlyRegularFilesOpen) {
    TempDir dir;
    fs::create_directory(dir / "ART");
    ASSERT_EQ(::mkfifo((dir / "PIPE.BMP").c_str(), 0666), 0);
    Dosfs dosfs(dir.str());
    // A FIFO would block the open until a writer came; it is refused at once.
    for (OpenMode mode : {OpenMode::read, OpenMode::write, OpenMode::create_keep}) {
        EXPECT_EQ(dosfs.open("pipe.bmp", mode), nullptr);
        EXPECT_EQ(dosfs.open("art", mode), nullptr);
    }
    EXPECT_EQ(dosfs.read_file("pipe.bmp"), std::nullopt);
}

TEST(DosfsFile, SeekTellAndEof) {
    TempDir dir;
    test::write_text(dir / "TEN.BIN", "0123456789");
    test::write_text(dir / "EMPTY.BIN", "");
    Dosfs dosfs(dir.str());

    // The position runs through the whole test, so each check depends on the calls before it.
    std::unique_ptr<DosFile> file = dosfs.open("ten.bin", OpenMode::read_write);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->tell(), 0);
    EXPECT_FALSE(file->eof());
    char got[8] = {};
    EXPECT_EQ(file->read(got, 4), 4u);
    EXPECT_EQ(std::string(got, 4), "0123");
    EXPECT_EQ(file->tell(), 4);

    // An offset from the end is added to the size: 10 - 2 = 8. The read of 5 that follows finds
    // only the bytes at 8 and 9 and returns the short count 2.
    EXPECT_EQ(file->seek(-2, SeekFrom::end), 8);
    EXPECT_FALSE(file->eof());
    EXPECT_EQ(file->read(got, 5), 2u);
    EXPECT_EQ(std::string(got, 2), "89");
    EXPECT_EQ(file->tell(), 10);
    // The end is reached as soon as the position equals the size. It does not take a failed read
    // first, as feof does in the C library, and an empty file is therefore at its end when it is
    // opened.
    EXPECT_TRUE(file->eof());

    EXPECT_EQ(file->seek(0, SeekFrom::start), 0);
    EXPECT_FALSE(file->eof());
    // A seek to before the start returns -1 and leaves the position alone. The same holds further
    // down, where 3 - 5 would give -2 and the position stays at 3.
    EXPECT_EQ(file->seek(-1, SeekFrom::start), -1);
    EXPECT_EQ(file->tell(), 0);
    EXPECT_EQ(file->seek(3, SeekFrom::current), 3);
    EXPECT_EQ(file->seek(-5, SeekFrom::current), -1);
    EXPECT_EQ(file->tell(), 3);
    EXPECT_EQ(file->read(got, 1), 1u);
    EXPECT_EQ(got[0], '3');

    // Past the end: nothing to read; a write there fills the gap with zeros.
    EXPECT_EQ(file->seek(12, SeekFrom::start), 12);
    EXPECT_TRUE(file->eof());
    EXPECT_EQ(file->read(got, 1), 0u);
    EXPECT_EQ(file->write("X", 1), 1u);
    EXPECT_EQ(file->size(), 13);
    EXPECT_EQ(file->tell(), 13);
    EXPECT_TRUE(file->eof());
    // Closes the file first, so that the check below sees what reached the disk. Positions 10 and
    // 11 are the zero bytes of the gap and 'X' stands at 12.
    file.reset();
    EXPECT_EQ(text_of(dir / "TEN.BIN"), std::string("0123456789\0\0X", 13));

    std::unique_ptr<DosFile> empty = dosfs.open("empty.bin", OpenMode::read);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->eof());
    EXPECT_EQ(empty->size(), 0);
}

TEST(DosfsIdentity, NamesOfOneFileShareItsIdentity) {
    TempDir dir;
    test::write_text(dir / "DEMO.MAP", "map");
    // The same contents as DEMO.MAP in a file of its own, which shows that identity does not come
    // from comparing contents.
    test::write_text(dir / "COPY.MAP", "map");
    fs::create_symlink("DEMO.MAP", dir / "LINK.MAP");
    fs::create_hard_link(dir / "DEMO.MAP", dir / "HARD.MAP");
    fs::create_symlink("nowhere", dir / "DANGLING.MAP");
    Dosfs dosfs(dir.str());

    const std::optional<FileIdentity> demo = dosfs.file_identity("DEMO.MAP");
    // Stops here if there is no identity. Otherwise the equalities below could hold between empty
    // optionals and prove nothing.
    ASSERT_TRUE(demo);
    EXPECT_EQ(dosfs.file_identity("demo.map"), demo);
    EXPECT_EQ(dosfs.file_identity("LINK.MAP"), demo);
    EXPECT_EQ(dosfs.file_identity("HARD.MAP"), demo);
    // An empty optional also differs from demo, so the inequality below means something only once
    // this has been checked.
    ASSERT_TRUE(dosfs.file_identity("COPY.MAP"));
    EXPECT_NE(dosfs.file_identity("COPY.MAP"), demo);
    EXPECT_EQ(dosfs.file_identity("DANGLING.MAP"), std::nullopt);
    EXPECT_EQ(dosfs.file_identity("MISSING.MAP"), std::nullopt);
}

TEST(DosfsReadFile, ReadsTheWholeFile) {
    TempDir dir;
    fs::create_directory(dir / "Sub");
    // Longer than any single read, with no period that a repeated chunk could fake.
    std::vector<uint8_t> big(150001);
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (uint8_t& b : big) {
        b = static_cast<uint8_t>(random());
    }
    test::write_file(dir / "Sub" / "BIG.PCX", big);
    test::write_text(dir / "EMPTY", "");
    Dosfs dosfs(dir.str());

    EXPECT_EQ(dosfs.read_file("sub/big.pcx"), big);
    // An empty file gives a vector with no bytes, which is different from the nullopt of a missing
    // file or a directory. Callers can tell the two apart.
    EXPECT_EQ(dosfs.read_file("empty"), std::vector<uint8_t>{});
    EXPECT_EQ(dosfs.read_file("missing"), std::nullopt);
    EXPECT_EQ(dosfs.read_file("sub"), std::nullopt);
}

// The files of /proc tell a size of 0 and hold more: they are read to their
// end all the same.
TEST(DosfsReadFile, AFileThatTellsNoSizeIsReadToItsEnd) {
    // The expected bytes are the command line of this test process, read through a stream until it
    // ends and not by its size. The process reads its own entry both times, so the two results can
    // be compared.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::vector<uint8_t> expected{std::istreambuf_iterator<char>(in), {}};
    if (expected.empty()) {
        GTEST_SKIP() << "no /proc to read";
    }
    Dosfs dosfs("/proc/self");
    EXPECT_EQ(dosfs.read_file("CMDLINE"), expected);
}

TEST(DosfsReadFile, AFileTooLargeForMemoryIsAFileThatCannotBeRead) {
    if (test::k_address_sanitizer) {
        GTEST_SKIP() << "AddressSanitizer ends the program on a failed allocation";
    }
    TempDir dir;
    // 1 TiB of hole: no allocation under the 4 GiB address space limit can
    // hold it, so none of it is ever read into memory.
    if (!test::make_sparse_file(dir / "HUGE.BMP", uint64_t{1} << 40)) {
        GTEST_SKIP() << "the file system under " << dir.str() << " keeps no sparse files";
    }
    test::write_text(dir / "SMALL.BMP", "small");
    Dosfs dosfs(dir.str());
    EXPECT_EQ(dosfs.read_file("small.bmp"), bytes_of("small"));
    // open returns the lowest free descriptor number. If the failed read below left its file open,
    // the same probe afterwards would return a higher number.
    const int free_fd_before = ::open("/dev/null", O_RDONLY);
    ::close(free_fd_before);

    // Declared outside the block so that the result outlasts the limit. The checks then run once
    // the limit object is gone and have memory to work with.
    std::optional<std::vector<uint8_t>> huge;
    {
        const test::AddressSpaceLimit limit(uint64_t{4} << 30);
        huge = dosfs.read_file("huge.bmp");
    }
    EXPECT_EQ(huge, std::nullopt);
    // The file was closed on the way out, and reading goes on as before.
    const int free_fd_after = ::open("/dev/null", O_RDONLY);
    ::close(free_fd_after);
    EXPECT_EQ(free_fd_after, free_fd_before);
    EXPECT_EQ(dosfs.read_file("small.bmp"), bytes_of("small"));
}

// ------------------------------------------------------------ directories

TEST(DosfsDirectory, ChangeDirectoryFollowsPathsOfAnyCase) {
    TempDir dir;
    fs::create_directories(dir / "ART" / "Walls");
    fs::create_directory(dir / "Other");
    test::write_text(dir / "ART" / "file.txt", "x");
    const std::string home = dir.str();
    Dosfs dosfs(home);
    EXPECT_EQ(dosfs.home(), home);
    EXPECT_EQ(dosfs.current(), home);

    // Applied one after another; a failure leaves the directory as it was.
    struct Step {
        std::string path;
        bool ok;
        std::string current;
    };
    // Each row starts from the directory the row before it left, so rows cannot be moved freely.
    // The path is walked and not merely shortened as text: "../art/file.txt/.." fails because
    // file.txt is no directory, and "nothing/.." because nothing is missing. ".." at the root
    // stays at the root. The last row drops the leading slash of home, which works because the row
    // before it has moved to "/".
    const Step steps[] = {
        {"art", true, home + "/ART"},
        {"walls", true, home + "/ART/Walls"},
        {"..", true, home + "/ART"},
        {"..\\other", true, home + "/Other"},
        {"missing", false, home + "/Other"},
        {"", false, home + "/Other"},
        {"../art/file.txt", false, home + "/Other"},
        {"../art/file.txt/..", false, home + "/Other"},
        {"..\\ART\\WALLS\\", true, home + "/ART/Walls"},
        {"./.././../other/.", true, home + "/Other"},
        {"\\", true, "/"},
        {"..", true, "/"},
        {upper_case(home) + "\\art/WALLS", true, home + "/ART/Walls"},
        {home + "/nothing/..", false, home + "/ART/Walls"},
        {"/", true, "/"},
        {home.substr(1) + "/other", true, home + "/Other"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.path);
        EXPECT_EQ(dosfs.change_directory(step.path), step.ok);
        // Checked after failures as well, and always against the real names on disk, whatever case
        // the step was written in.
        EXPECT_EQ(dosfs.current(), step.current);
    }
    dosfs.go_home();
    EXPECT_EQ(dosfs.current(), home);

    // Relative names follow the current directory.
    ASSERT_TRUE(dosfs.change_directory("ART"));
    EXPECT_NE(dosfs.open("FILE.TXT", OpenMode::read), nullptr);
    // From inside ART this path would mean ART/art/file.txt. It must not fall back to the home
    // directory, where it would match.
    EXPECT_EQ(dosfs.open("art/file.txt", OpenMode::read), nullptr);
}

TEST(DosfsDirectory, HomeIsNormalised) {
    TempDir dir;
    fs::create_directory(dir / "ART");
    // The "." part, the step into ART and back, and the doubled slash at the end all have to
    // vanish. Later tests rely on this when they build expected paths as home plus "/" plus a
    // name.
    Dosfs dosfs(dir.str() + "/./ART/..//");
    EXPECT_EQ(dosfs.home(), dir.str());
    EXPECT_EQ(dosfs.current(), dir.str());
}

TEST(DosfsDirectory, ResolveGivesRealNames) {
    TempDir dir;
    fs::create_directories(dir / "ART" / "Walls");
    test::write_text(dir / "ART" / "file.txt", "x");
    const std::string home = dir.str();
    Dosfs dosfs(home);

    // A file followed by a separator or by ".." does not resolve, because both treat it as a
    // directory. The last name is 10 bytes with a zero byte after "art", so cutting it there would
    // wrongly give the directory ART.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"art/WALLS", home + "/ART/Walls"},
        {"Art\\FILE.TXT", home + "/ART/file.txt"},
        {"art/walls/../File.Txt", home + "/ART/file.txt"},
        {".", home},
        {"/", "/"},
        {"missing", std::nullopt},
        {"art/file.txt/..", std::nullopt},
        {"art/file.txt/", std::nullopt},
        {"", std::nullopt},
        {std::string("art\0/walls", 10), std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dosfs.resolve(name), expected);
    }
}

// --------------------------------------------------------------- patterns

TEST(DosfsMatches, DosPatterns) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.*", "A.BMP", true},
        {"*.*", "README", true},
        {"*.*", "a.b.c", true},
        {"*.*", "x.", true},
        {"*.*", ".", true},
        {"*.*", "..", true},
        {"*.BMP", "a.bmp", true},
        {"*.BMP", "A.BMP", true},
        {"*.BMP", "long.picture.name.Bmp", true},
        {"*.BMP", "a.bmpx", false},
        {"*.BMP", "a.bm", false},
        {"*.BMP", "bmp", false},
        {"*.BMP", "a.bmp.pcx", false},
        {"*.BMP", "..", false},
        {"*.BM?", "a.bm", true},
        {"*.BM?", "a.bmx", true},
        {"*.BM?", "a.bmxy", false},
        {"CAPT????.PCX", "CAPT0001.PCX", true},
        {"CAPT????.PCX", "capt12.pcx", true},
        {"CAPT????.PCX", "CAPT.PCX", true},
        {"CAPT????.PCX", "CAPT12345.PCX", false},
        {"CAPT????.PCX", "XAPT0001.PCX", false},
        {"CAPT????.PCX", "CAPT0001.PCXX", false},
        {"CAPT????.PCX", "CAPT0001", false},
        {"?", "x", true},
        {"?", "X", true},
        {"?", "xy", false},
        {"?", "x.y", false},
        {"?", "y.", true},
        {"?", ".", true},
        {"?", "..", false},
        {"??", "..", true},
        {"*", "README", true},
        {"*", "y.", true},
        {"*", "a.bmp", false},
        {"*", "..", true},
        {"*.", "README", true},
        {"*.", "a.bmp", false},
        {"A?B", "AXB", true},
        {"A?B", "aab", true},
        {"A?B", "AB", false},
        {"a*z.txt", "abcz.TXT", true},
        {"a*z.txt", "az.txt", true},
        {"a*z.txt", "abc.txt", false},
        {"Pal*.Dm1", "PALETTE.DM1", true},
        {"*.tar.gz", "art.TAR.gz", true},
        {"\xC4.BMP", "\xC4.bmp", true},
        {"\xC4.BMP", "\xE4.bmp", false},
        {"[A].BMP", "A.BMP", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " vs " + c.name);
        EXPECT_EQ(Dosfs::matches(c.pattern, c.name), c.matches);
    }
}

// A slow obvious matcher: recursion over both strings, each field on its own.
bool reference_field(std::string_view p, std::string_view t) {
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    if (p.empty()) {
        return t.empty();
    }
    if (p[0] == '*') {
        // A star either takes nothing, and the pattern moves on, or takes one character and stays
        // to try again. Each call shortens one of the two strings, so the recursion ends.
        return reference_field(p.substr(1), t) || (!t.empty() && reference_field(p, t.substr(1)));
    }
    if (t.empty()) {
        return p.find_first_not_of("*?") == std::string_view::npos;
    }
    if (p[0] == '?' || upper(p[0]) == upper(t[0])) {
        return reference_field(p.substr(1), t.substr(1));
    }
    return false;
}

bool reference_matches(std::string_view pattern, std::string_view name) {
    auto split = [](std::string_view s) -> std::pair<std::string_view, std::string_view> {
        // "." and ".." count as a base with no extension. Split at the last dot, ".." would become
        // "." and an empty extension, and the pattern "?" would match it, which the table above
        // rules out.
        if (s == "." || s == "..") {
            return {s, ""};
        }
        size_t dot = s.rfind('.');
        if (dot == std::string_view::npos) {
            return {s, ""};
        }
        return {s.substr(0, dot), s.substr(dot + 1)};
    };
    auto [pattern_base, pattern_extension] = split(pattern);
    auto [name_base, name_extension]       = split(name);
    return reference_field(pattern_base, name_base) &&
           reference_field(pattern_extension, name_extension);
}

TEST(DosfsMatches, AgreesWithAPlainRecursiveMatcher) {
    // A fixed seed, so the same 20000 pairs are tried in each run and a mismatch comes back at the
    // same place.
    std::mt19937 random(1234);
    auto make = [&](const char* alphabet, size_t letters, int min_length) {
        // Adds 0 to 8 to the least length: patterns have 0 to 8 characters and names 1 to 9, so an
        // empty pattern is tried but an empty name is not.
        std::string s(min_length + random() % 9, ' ');
        for (char& c : s) {
            c = alphabet[random() % letters];
        }
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        // Few different letters, in both cases, make matches and near misses common. Over a full
        // alphabet nearly every pair would simply fail to match.
        std::string pattern = make("aB.*?", 5, 0);
        std::string name    = make("abAB.", 5, 1);
        SCOPED_TRACE(pattern + " vs " + name);
        // Stops at the first difference, and the trace shows the pair, so one fault does not fill
        // the output with thousands of reports.
        ASSERT_EQ(Dosfs::matches(pattern, name), reference_matches(pattern, name));
    }
}

// ------------------------------------------------------------------- find

struct Listed {
    // Holds just the two properties the tables below state, so that whole lists can be compared
    // with ==.
    std::string name;
    bool directory;
    bool operator==(const Listed&) const = default;
};

std::vector<Listed> sorted(const std::vector<DirEntry>& entries) {
    std::vector<Listed> listed;
    for (const DirEntry& e : entries) {
        listed.push_back({e.name, e.directory});
    }
    // Sorts by the plain bytes of the name, capitals before small letters. The expected lists
    // below must be written in this same order; the order find itself gives is checked separately.
    std::sort(listed.begin(), listed.end(),
              [](const Listed& a, const Listed& b) { return a.name < b.name; });
    return listed;
}

// GoogleTest finds this function by argument-dependent lookup and uses it in failure messages, so
// it has to stay in the namespace of Listed. A directory shows as "ART/".
void PrintTo(const Listed& l, std::ostream* out) {
    *out << l.name << (l.directory ? "/" : "");
}

TEST(DosfsFind, PatternsAndAttributes) {
    TempDir dir;
    for (const char* name :
         {"A.BMP", "b.pcx", "Walls.Pcx", "CAPT0001.PCX", "capt12.pcx", "CAPT12345.PCX", "README",
          "x", "y.", "long.picture.name.Bmp", ".hidden.bmp", "back\\slash.bmp"}) {
        test::write_text(dir / name, name);
    }
    fs::create_directories(dir / "ART" / "Deep");
    test::write_text(dir / "ART" / "Inner.Gif", "inner");
    fs::create_directory(dir / "sub.pcx");
    fs::create_symlink("A.BMP", dir / "link.bmp");
    fs::create_symlink("nowhere", dir / "dangling.bmp");
    fs::create_symlink("ART", dir / "artlink");
    ASSERT_EQ(::mkfifo((dir / "pipe.bmp").c_str(), 0666), 0);
    Dosfs dosfs(dir.str());

    // Several entries made above are missing here on purpose. The hidden file needs its attribute,
    // directories need theirs, and the FIFO and the dangling link are neither files nor
    // directories. The name with a backslash is left out as well, a character that Dosfs paths use
    // as a separator. A link to a file counts as a file.
    const std::vector<Listed> all_files = {
        {"A.BMP", false},      {"CAPT0001.PCX", false}, {"CAPT12345.PCX", false},
        {"README", false},     {"Walls.Pcx", false},    {"b.pcx", false},
        {"capt12.pcx", false}, {"link.bmp", false},     {"long.picture.name.Bmp", false},
        {"x", false},          {"y.", false},
    };
    // The directory attribute adds directories to the files and does not replace them. "artlink"
    // counts as a directory because the link leads to one. The hidden file stays out, since its
    // attribute was not asked for.
    std::vector<Listed> everything = all_files;
    for (const char* d : {".", "..", "ART", "artlink", "sub.pcx"}) {
        everything.push_back({d, true});
    }
    std::sort(everything.begin(), everything.end(),
              [](const Listed& a, const Listed& b) { return a.name < b.name; });

    struct Case {
        std::string pattern;
        uint8_t attribute;
        std::vector<Listed> expected;
    };
    // A pattern may start with a path in any case and with either separator, but the names found
    // come without that path. A missing directory, or a path with no pattern after it, gives an
    // empty list and not an error.
    const Case cases[] = {
        {"*.*", 0, all_files},
        {"*.*", dos_attribute::k_directory, everything},
        {"*.BMP", 0, {{"A.BMP", false}, {"link.bmp", false}, {"long.picture.name.Bmp", false}}},
        {"*.BMP",
         dos_attribute::k_hidden,
         {{".hidden.bmp", false},
          {"A.BMP", false},
          {"link.bmp", false},
          {"long.picture.name.Bmp", false}}},
        {"*.pcx",
         0,
         {{"CAPT0001.PCX", false},
          {"CAPT12345.PCX", false},
          {"Walls.Pcx", false},
          {"b.pcx", false},
          {"capt12.pcx", false}}},
        {"*.PCX",
         dos_attribute::k_directory,
         {{"CAPT0001.PCX", false},
          {"CAPT12345.PCX", false},
          {"Walls.Pcx", false},
          {"b.pcx", false},
          {"capt12.pcx", false},
          {"sub.pcx", true}}},
        {"CAPT????.PCX", 0, {{"CAPT0001.PCX", false}, {"capt12.pcx", false}}},
        {"?", 0, {{"x", false}, {"y.", false}}},
        {"*.", 0, {{"README", false}, {"x", false}, {"y.", false}}},
        {"*", 0, {{"README", false}, {"x", false}, {"y.", false}}},
        {"art/*.*", 0, {{"Inner.Gif", false}}},
        {"ART\\*.gif", 0, {{"Inner.Gif", false}}},
        {"Art/*.*",
         dos_attribute::k_directory,
         {{".", true}, {"..", true}, {"Deep", true}, {"Inner.Gif", false}}},
        {dir.str() + "/artlink/*.GIF", 0, {{"Inner.Gif", false}}},
        {"missing/*.*", 0, {}},
        {"art/", 0, {}},
        {"*.LBM", dos_attribute::k_directory, {}},
    };
    const DirectoryListing once = *dosfs.list_directory();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern + " attribute " + std::to_string(c.attribute));
        const std::vector<DirEntry> found = dosfs.find(c.pattern, c.attribute);
        EXPECT_EQ(sorted(found), c.expected);
        // From a listing read once, in the same order; a pattern with a
        // directory part reads that directory.
        const std::vector<DirEntry> listed = dosfs.find(once, c.pattern, c.attribute);
        // The loop below indexes both lists by the same number, so it may run only if their
        // lengths agree.
        ASSERT_EQ(listed.size(), found.size());
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(listed[i].name, found[i].name);
            EXPECT_EQ(listed[i].directory, found[i].directory);
        }
    }

    // "." and ".." lead the listing, as they did on DOS.
    std::vector<DirEntry> listing = dosfs.find("*.*", dos_attribute::k_directory);
    ASSERT_GE(listing.size(), 2u);
    EXPECT_EQ(listing[0].name, ".");
    EXPECT_EQ(listing[1].name, "..");
}

// A listing is one reading of the directory: names are matched without
// regard to case against it, while a name of exactly the case written is
// still found in the directory itself.
TEST(DosfsFind, ListingIsOneReadingOfTheDirectory) {
    TempDir dir;
    test::write_text(dir / "Capt0001.Pcx", "old");
    test::write_text(dir / "CAPT0001.pcX", "other");
    Dosfs dosfs(dir.str());
    // Taken before Later.bmp is written, so the listing is out of date from then on. The checks
    // below depend on that order.
    const DirectoryListing listing = *dosfs.list_directory();
    EXPECT_EQ(listing.directory, dir.str());
    test::write_text(dir / "Later.bmp", "later");

    // Both files match and neither has exactly this case. "CAPT0001.pcX" wins at its second byte,
    // 'A' (0x41) against 'a' (0x61).
    EXPECT_EQ(dosfs.resolve("capt0001.pcx", listing), dir.str() + "/CAPT0001.pcX")
        << "the smallest real name of the listing";
    EXPECT_EQ(dosfs.resolve("LATER.BMP", listing), std::nullopt) << "not in the listing";
    // Without a listing the directory is read afresh, so the same name that failed just above is
    // now found.
    EXPECT_EQ(dosfs.resolve("LATER.BMP"), dir.str() + "/Later.bmp");
    EXPECT_EQ(dosfs.resolve("Later.bmp", listing), dir.str() + "/Later.bmp") << "exact case";
    EXPECT_TRUE(dosfs.find(listing, "*.BMP", 0).empty());

    // The save picks its target by the same rule as resolve, so the smaller name gets the new
    // bytes and the other file keeps its own. A name matched by nothing, as in the next save, is
    // created as written.
    EXPECT_TRUE(dosfs.replace_file("capt0001.PCX", bytes_of("new"), listing));
    EXPECT_EQ(text_of(dir / "CAPT0001.pcX"), "new");
    EXPECT_EQ(text_of(dir / "Capt0001.Pcx"), "old");
    EXPECT_TRUE(dosfs.replace_file("capt0002.pcx", bytes_of("two"), listing));
    EXPECT_EQ(text_of(dir / "capt0002.pcx"), "two");
    EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"CAPT0001.pcX", "Capt0001.Pcx",
                                                                "Later.bmp", "capt0002.pcx"}));

    // A listing of a directory that cannot be read lists nothing.
    Dosfs gone((dir / "gone").string());
    EXPECT_TRUE(gone.find(*gone.list_directory(), "*.*", 0).empty());
}

TEST(DosfsFind, RootHasNoDotEntries) {
    Dosfs dosfs("/");
    for (const std::vector<DirEntry>& listing : {dosfs.find("*.*", dos_attribute::k_directory),
                                                 dosfs.find("/*.*", dos_attribute::k_directory)}) {
        EXPECT_TRUE(std::none_of(listing.begin(), listing.end(), [](const DirEntry& e) {
            return e.name == "." || e.name == "..";
        }));
        // Without this check an empty result would pass the one above it, since it has no dot
        // entries either.
        EXPECT_TRUE(std::any_of(listing.begin(), listing.end(),
                                [](const DirEntry& e) { return e.directory; }));
    }
}

// ------------------------------------------------------------------ order

TEST(DosfsOrder, SortsAsDosUpperCaseNames) {
    // Each inner list is already in the right order. '.' (0x2E) sorts before the letters, which
    // puts ".." first, and a name that is the start of another comes before it.
    const std::vector<std::vector<std::string>> sorted_lists = {
        {"..", "A.BMP", "ART", "B.PCX"},
        {"..", "a.bmp", "Art", "b.pcx"},
        // Upper-cased, 'B' (0x42) comes before '_' (0x5F); the real bytes
        // would put "A_B" first.
        {"ab", "A_B"},
        // Equal when upper-cased: the real names decide.
        {"ABC", "Abc", "abc"},
        {"A", "A.BMP"},
        // Bytes compare unsigned.
        {"Z", "\xE9"},
    };
    for (const std::vector<std::string>& expected : sorted_lists) {
        // Starts from the reverse of the expected order, so a comparison that found all names
        // equal would be unlikely to pass.
        std::vector<std::string> names(expected.rbegin(), expected.rend());
        std::sort(names.begin(), names.end(), Dosfs::dos_less);
        EXPECT_EQ(names, expected);
        for (const std::string& name : expected) {
            // std::sort requires that nothing is less than itself. A "less or equal" comparison
            // would break that rule and make the sort undefined.
            EXPECT_FALSE(Dosfs::dos_less(name, name));
        }
    }
}

// ---------------------------------------------------------------- replace

TEST(DosfsReplace, WritesTheWholeFile) {
    TempDir dir;
    test::write_text(dir / "DATA.BIN", "0123456789");
    Dosfs dosfs(dir.str());

    EXPECT_TRUE(dosfs.replace_file("DATA.BIN", bytes_of("abc")));
    EXPECT_EQ(text_of(dir / "DATA.BIN"), "abc");
    // Saving no bytes empties the file and keeps its name; it does not remove it.
    EXPECT_TRUE(dosfs.replace_file("data.bin", {}));
    EXPECT_EQ(text_of(dir / "DATA.BIN"), "");

    // A file given in parts is their bytes one after another.
    const std::vector<uint8_t> head = bytes_of("head,"), tail = bytes_of("tail");
    // The empty part in the middle adds nothing and must not end the file early.
    const std::span<const uint8_t> parts[] = {head, {}, tail};
    EXPECT_TRUE(dosfs.replace_file_in_parts("Data.Bin", parts));
    EXPECT_EQ(text_of(dir / "DATA.BIN"), "head,tail");

    EXPECT_TRUE(dosfs.replace_file("New.Dat", bytes_of("new")));
    EXPECT_EQ(text_of(dir / "New.Dat"), "new");
    // A new file gets the permissions an ordinary creation would give, for example 0644 under a
    // mask of 022. The narrower 0600 that mkstemp gives a temporary file would show up here.
    EXPECT_EQ(permissions_of(dir / "New.Dat"), 0666 & ~current_umask());
    EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"DATA.BIN", "New.Dat"}));
}

// Files of several MiB are written 2 MiB at a time: parts that end short
// of a stretch, straddle one or two of them, or end right on one all land
// where they belong.
TEST(DosfsReplace, LargeFilesInPartsAcrossStretchesAreWrittenWhole) {
    TempDir dir;
    Dosfs dosfs(dir.str());
    constexpr size_t k_mib = size_t{1} << 20;
    // The parts end at 3 bytes, 2 MiB, 2 MiB + 1, 7 MiB, 7 MiB again, 9 MiB and 9 MiB + 7. So the
    // second ends right on a stretch, the fourth crosses the bounds at 4 and 6 MiB, the empty one
    // falls inside a stretch, and the last leaves a short rest.
    const size_t sizes[]   = {3, 2 * k_mib - 3, 1, 5 * k_mib - 1, 0, 2 * k_mib, 7};
    std::vector<std::vector<uint8_t>> parts;
    std::vector<uint8_t> expected;
    for (size_t size : sizes) {
        std::vector<uint8_t> part(size);
        for (size_t i = 0; i < size; ++i) {
            // The value depends on the byte's place in the whole file, because expected still ends
            // where this part begins. The pattern repeats every 7 * 256 = 1792 bytes, and 2 MiB is
            // no multiple of that, so a stretch written in the wrong place does not look right by
            // chance.
            part[i] = static_cast<uint8_t>((expected.size() + i) * 131 / 7);
        }
        expected.insert(expected.end(), part.begin(), part.end());
        parts.push_back(std::move(part));
    }
    // The spans point into the vectors in parts, which must stay unchanged until the save has
    // returned.
    const std::vector<std::span<const uint8_t>> spans(parts.begin(), parts.end());
    ASSERT_TRUE(dosfs.replace_file_in_parts("BIG.ART", spans));

    std::ifstream in(dir / "BIG.ART", std::ios::binary);
    const std::vector<uint8_t> got((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

TEST(DosfsReplace, KeepsPermissionBits) {
    // Modes a new file would hardly get by itself, so keeping them shows that they were copied
    // from the old file.
    for (mode_t mode : {0640, 0600, 0751, 0604}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        test::write_text(dir / "TILES000.ART", "old");
        // chmod sets the bits exactly, whereas a mode given at creation would be narrowed by the
        // process's mask.
        ASSERT_EQ(::chmod((dir / "TILES000.ART").c_str(), mode), 0);
        Dosfs dosfs(dir.str());
        EXPECT_TRUE(dosfs.replace_file("tiles000.art", bytes_of("new tiles")));
        EXPECT_EQ(text_of(dir / "TILES000.ART"), "new tiles");
        EXPECT_EQ(permissions_of(dir / "TILES000.ART"), mode);
    }
}

TEST(DosfsReplace, KeepsTheOwnerWhenRunByRoot) {
    if (!running_as_root()) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    TempDir dir;
    test::write_text(dir / "NAMES.H", "old");
    // A file newly made by root would belong to root, so the save has to hand the new file to the
    // old one's user and group. Any id other than root's shows whether it did.
    ASSERT_EQ(::chown((dir / "NAMES.H").c_str(), 65534, 65534), 0);
    Dosfs dosfs(dir.str());
    EXPECT_TRUE(dosfs.replace_file("names.h", bytes_of("new")));
    struct stat st;
    ASSERT_EQ(::stat((dir / "NAMES.H").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
}

TEST(DosfsReplace, ReplacesTheNameOfAnotherCase) {
    TempDir dir;
    fs::create_directory(dir / "Art");
    test::write_text(dir / "NAMES.H", "old names");
    test::write_text(dir / "Art" / "Capfil.Txt", "old list");
    Dosfs dosfs(dir.str());

    EXPECT_TRUE(dosfs.replace_file("names.h", bytes_of("new names")));
    // The directory and the file both differ in case from the real names. The lists below must
    // show the old spellings and no second file.
    EXPECT_TRUE(dosfs.replace_file("art\\CAPFIL.TXT", bytes_of("new list")));
    EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"Art", "NAMES.H"}));
    EXPECT_EQ(entries_of(dir / "Art"), (std::vector<std::string>{"Capfil.Txt"}));
    EXPECT_EQ(text_of(dir / "NAMES.H"), "new names");
    EXPECT_EQ(text_of(dir / "Art" / "Capfil.Txt"), "new list");
}

TEST(DosfsReplace, KeepsASymbolicLinkAndReplacesItsFile) {
    TempDir dir;
    fs::create_directory(dir / "real");
    test::write_text(dir / "real" / "PAL.DM1", "old");
    fs::create_symlink("real/PAL.DM1", dir / "palette.dm1");
    Dosfs dosfs(dir.str());

    // Renaming a new file over "palette.dm1" would turn the link into a plain file and leave
    // PAL.DM1 old. The save has to follow the link first, and both directories are then checked
    // for leftovers.
    EXPECT_TRUE(dosfs.replace_file("PALETTE.DM1", bytes_of("new")));
    EXPECT_TRUE(fs::is_symlink(dir / "palette.dm1"));
    EXPECT_EQ(text_of(dir / "real" / "PAL.DM1"), "new");
    EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"palette.dm1", "real"}));
    EXPECT_EQ(entries_of(dir / "real"), (std::vector<std::string>{"PAL.DM1"}));
}

TEST(DosfsReplace, FailureLeavesTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    fs::create_directory(dir / "ART");
    test::write_text(dir / "DATA.BIN", "0123456789");
    const std::vector<std::string> before = entries_of(dir.path());
    Dosfs dosfs(dir.str());
    const std::vector<uint8_t> bytes(10000, 0x5A);

    // These have no directory to write in, name a directory, use a file as a directory, or are
    // empty. Each must fail without leaving an entry behind, in the top directory or in ART.
    for (const char* name : {"nodir/DATA.BIN", "art", "ART/", "data.bin/x", "", "."}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(dosfs.replace_file(name, bytes));
        EXPECT_EQ(entries_of(dir.path()), before);
        EXPECT_TRUE(entries_of(dir / "ART").empty());
    }

    // A write that fails part way: the file size limit stops the temporary
    // file at 4096 bytes, whoever runs the test.
    {
        // The result is kept outside the inner block so that the checks, which may print, run when
        // the limit object is gone. The 10000 bytes do not fit into 4096, so the save cannot
        // finish.
        bool replaced = false;
        {
            const test::FileSizeLimit limit(4096);
            replaced = dosfs.replace_file("data.bin", bytes);
        }
        EXPECT_FALSE(replaced);
        EXPECT_EQ(text_of(dir / "DATA.BIN"), "0123456789");
        EXPECT_EQ(entries_of(dir.path()), before);
    }

    // Permission bits stop writes only for users other than root.
    if (running_as_root()) {
        return;
    }
    // Renaming over a file needs write permission on its directory and not on the file itself. A
    // read-only file is refused all the same, so the save must look at the old file's own
    // permissions.
    ASSERT_EQ(::chmod((dir / "DATA.BIN").c_str(), 0444), 0);
    EXPECT_FALSE(dosfs.replace_file("data.bin", bytes));
    EXPECT_EQ(text_of(dir / "DATA.BIN"), "0123456789");
    ASSERT_EQ(::chmod((dir / "DATA.BIN").c_str(), 0644), 0);

    // Here the file does not exist yet and it is the directory that refuses, as no entry can be
    // made in it.
    ASSERT_EQ(::chmod((dir / "ART").c_str(), 0555), 0);
    EXPECT_FALSE(dosfs.replace_file("art/NEW.BIN", bytes));
    ASSERT_EQ(::chmod((dir / "ART").c_str(), 0755), 0);
    EXPECT_TRUE(entries_of(dir / "ART").empty());
}

// A save stopped part way, as by a kill: a child process saves `name` under
// a file size limit of 4096 bytes with SIGXFSZ left to end it, so it dies in
// the middle of writing its temporary file. Returns the entries the dead
// save left behind.
std::vector<std::string> killed_save(const fs::path& directory, const std::string& name) {
    const std::vector<std::string> before = entries_of(directory);
    const pid_t child                     = ::fork();
    if (child == 0) {
        // SIGXFSZ dumps core by default. A limit of 0 keeps core files from being written for
        // these deaths, which are intended.
        struct rlimit no_core = {0, 0};
        // Soft and hard limit are both set, for the child alone, so the test process can go on
        // writing files of any size.
        struct rlimit small   = {4096, 4096};
        ::setrlimit(RLIMIT_CORE, &no_core);
        ::signal(SIGXFSZ, SIG_DFL);
        ::setrlimit(RLIMIT_FSIZE, &small);
        Dosfs dosfs(directory.string());
        // With 10000 bytes to write, the child should not return from this call. If it does, it
        // leaves through _exit, which runs no destructors or exit handlers and so does not delete
        // the temporary directory the parent still uses. The parent then sees a normal exit, and
        // its signal check fails.
        dosfs.replace_file(name, std::vector<uint8_t>(10000, 0x5A));
        ::_exit(0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << name;
    std::vector<std::string> left;
    // set_difference needs both ranges sorted in the same way, which entries_of provides. The
    // result is only what this save added, even when earlier ones had left files too.
    std::ranges::set_difference(entries_of(directory), before, std::back_inserter(left));
    return left;
}

TEST(DosfsReplace, ASaveRemovesTheTemporaryFilesKilledSavesOfThatFileLeft) {
    TempDir dir;
    Dosfs dosfs(dir.str());
    // Names chosen so that a careless pattern would take the temporary files
    // of one for another's: other cases, one name the start of another,
    // names too long for a temporary name that holds them whole and alike in
    // their first 240 bytes.
    std::vector<std::string> names = {"tiles000.art",
                                      "TILES000.ART",
                                      "tiles000.art.b",
                                      "tiles000",
                                      std::string(250, 'a') + "1",
                                      std::string(250, 'a') + "2",
                                      std::string(240, 'a')};
    std::map<std::string, std::vector<std::string>> left_by;
    for (const std::string& name : names) {
        test::write_text(dir / name, "old");
        left_by[name] = killed_save(dir.path(), name);
        // Exactly one new entry shows that the child died after creating its temporary file and
        // before removing or renaming it.
        ASSERT_EQ(left_by[name].size(), 1u) << name;
        EXPECT_EQ(left_by[name][0].front(), '.');
        EXPECT_EQ(text_of(dir / name), "old");
    }
    // Two killed saves of one file, and a file named like the temporary
    // file of another.
    std::vector<std::string> again = killed_save(dir.path(), "tiles000.art");
    ASSERT_EQ(again.size(), 1u);
    left_by["tiles000.art"].push_back(again[0]);
    // Drops the leading dot from a real temporary name. The result is an ordinary file that a
    // loose search for leftovers of tiles000.art might delete, and it gets a killed save of its
    // own.
    const std::string look_alike = left_by["tiles000.art"][0].substr(1);
    test::write_text(dir / look_alike, "old");
    left_by[look_alike] = killed_save(dir.path(), look_alike);
    ASSERT_EQ(left_by[look_alike].size(), 1u);
    names.push_back(look_alike);

    // Starts with every saved file and every leftover. Each turn takes out just the leftovers of
    // the file saved in that turn, so removing one too many or one too few fails at that name.
    std::vector<std::string> remaining = entries_of(dir.path());
    for (const std::string& name : names) {
        SCOPED_TRACE(name.substr(0, 20));
        EXPECT_TRUE(dosfs.replace_file(name, bytes_of("new")));
        EXPECT_EQ(text_of(dir / name), "new");
        for (const std::string& left : left_by[name]) {
            std::erase(remaining, left);
        }
        EXPECT_EQ(entries_of(dir.path()), remaining);
    }
    std::vector<std::string> sorted_names = names;
    std::sort(sorted_names.begin(), sorted_names.end());
    // With every file saved once more, all leftovers are gone and the files themselves are all
    // still there.
    EXPECT_EQ(entries_of(dir.path()), sorted_names);
}

TEST(DosfsReplace, TheTemporaryFileOfASaveInProgressStays) {
    TempDir dir;
    test::write_text(dir / "NAMES.H", "old");
    Dosfs dosfs(dir.str());
    std::vector<std::string> left = killed_save(dir.path(), "NAMES.H");
    ASSERT_EQ(left.size(), 1u);

    // Another program's save holds the lock on its temporary file while it
    // writes.
    const int held = ::open((dir / left[0]).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_TRUE(dosfs.replace_file("names.h", bytes_of("new")));
    // The save succeeds although it cannot clear the leftover. The temporary name comes first in
    // the list because it starts with a dot.
    EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{left[0], "NAMES.H"}));
    ::close(held);

    // Closing the descriptor released the lock, so the same file now counts as abandoned and this
    // save removes it.
    EXPECT_TRUE(dosfs.replace_file("names.h", bytes_of("newer")));
    EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"NAMES.H"}));
    EXPECT_EQ(text_of(dir / "NAMES.H"), "newer");
}

TEST(DosfsReplace, OnlyRegularFilesAreTakenForTemporaryFiles) {
    // Entries named as a temporary file of the saved file would be, that no
    // save made: they and what they lead to are left alone.
    struct Case {
        const char* kind;
        // Puts something of its kind at the path "at"; the directory is there for cases that need
        // a second file. It returns void because an ASSERT inside it leaves through a plain
        // return.
        void (*make)(const fs::path& at, const fs::path& directory);
    };
    const Case cases[] = {
        {"link to a file",
         [](const fs::path& at, const fs::path& directory) {
             test::write_text(directory / "precious", "keep");
             fs::create_symlink("precious", at);
         }},
        {"directory",
         [](const fs::path& at, const fs::path&) {
             fs::create_directory(at);
             test::write_text(at / "inside", "keep");
         }},
        {"fifo",
         [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }},
        {"broken link",
         [](const fs::path& at, const fs::path&) { fs::create_symlink("nowhere", at); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TempDir dir;
        test::write_text(dir / "capfil.txt", "old");
        // The killed save is used only to learn a real temporary name. The file is then removed
        // and something else is put under that name.
        std::vector<std::string> left = killed_save(dir.path(), "capfil.txt");
        ASSERT_EQ(left.size(), 1u);
        fs::remove(dir / left[0]);
        c.make(dir / left[0], dir.path());
        const std::vector<std::string> before = entries_of(dir.path());

        Dosfs dosfs(dir.str());
        EXPECT_TRUE(dosfs.replace_file("capfil.txt", bytes_of("new")));
        EXPECT_EQ(entries_of(dir.path()), before);
        EXPECT_EQ(text_of(dir / "capfil.txt"), "new");
        // Only the case of the link to a file makes "precious". Deleting or emptying what the link
        // leads to would show here.
        if (fs::exists(dir / "precious")) {
            EXPECT_EQ(text_of(dir / "precious"), "keep");
        }
        if (fs::is_directory(dir / left[0])) {
            EXPECT_EQ(text_of(dir / left[0] / "inside"), "keep");
        }
    }
}

// Several files changed together: each prepared first, then put in place.
TEST(DosfsReplace, APreparedReplacementChangesNothingUntilPutInPlace) {
    TempDir dir;
    test::write_text(dir / "A.ART", "old a");
    test::write_text(dir / "B.ART", "old b");
    Dosfs dosfs(dir.str());
    const auto before = entries_of(dir.path());

    auto a = dosfs.prepare_replacement("a.art", bytes_of("new a"));
    auto b = dosfs.prepare_replacement("b.art", bytes_of("new b"));
    auto c = dosfs.prepare_replacement("c.art", bytes_of("new c"));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(text_of(dir / "A.ART"), "old a");
    EXPECT_EQ(text_of(dir / "B.ART"), "old b");
    // Each prepared file waits as one extra entry in the directory, including that of c.art, whose
    // target does not exist yet.
    EXPECT_EQ(entries_of(dir.path()).size(), before.size() + 3);

    EXPECT_TRUE(a->put_in_place());
    // A replacement can be put in place once. After that, or after discard, the call returns false
    // and changes nothing.
    EXPECT_FALSE(a->put_in_place());
    b->discard();
    EXPECT_FALSE(b->put_in_place());
    // Letting go of a replacement that was not put in place removes its temporary file, and C.ART
    // is not created. With a in place and b discarded, the directory is back to its two names.
    c.reset();
    EXPECT_EQ(text_of(dir / "A.ART"), "new a");
    EXPECT_EQ(text_of(dir / "B.ART"), "old b");
    EXPECT_EQ(entries_of(dir.path()), before);

    // A refused file prepares nothing.
    fs::create_directory(dir / "D.ART");
    EXPECT_FALSE(dosfs.prepare_replacement("d.art", bytes_of("x")));
    // The target is a directory, so nothing may be prepared beside it, and nothing inside it
    // either.
    EXPECT_EQ(entries_of(dir / "D.ART"), std::vector<std::string>{});
}

// A prepared replacement holds its temporary file until it is put in place:
// another save of the same file meanwhile leaves it alone.
TEST(DosfsReplace, APreparedReplacementIsNotTakenForStale) {
    TempDir dir;
    test::write_text(dir / "MAP1.MAP", "old");
    Dosfs dosfs(dir.str());
    auto prepared = dosfs.prepare_replacement("map1.map", bytes_of("prepared"));
    ASSERT_TRUE(prepared);
    EXPECT_TRUE(dosfs.replace_file("map1.map", bytes_of("other")));
    // The two entries are MAP1.MAP and the prepared temporary file. The other save has cleaned up
    // after itself but left the prepared one.
    EXPECT_EQ(entries_of(dir.path()).size(), 2u);
    EXPECT_TRUE(prepared->put_in_place());
    // The last to be put in place wins: the prepared bytes replace those of the save that finished
    // in between, although they were written before it.
    EXPECT_EQ(text_of(dir / "MAP1.MAP"), "prepared");
    EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{"MAP1.MAP"});
}

} // namespace
} // namespace tessery
