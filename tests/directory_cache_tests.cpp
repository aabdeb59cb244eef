// The kept directory listings: whatever another program does to a
// directory between two uses, the kept listing says what a new reading
// says, and a listing already handed out stays as it was.

#include "platform/directory_cache.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace tessery;
using test::TempDir;

namespace {

namespace fs = std::filesystem;

using Entries = std::vector<std::pair<std::string, int>>;

// The result is sorted by name and then type, so two listings compare equal whatever order their
// entries came in. A kept listing and a new reading may differ in order and still agree here.
Entries entries_of(const DirectoryListing& listing) {
    Entries entries;
    for (size_t i = 0; i < listing.size(); ++i) {
        entries.emplace_back(std::string(listing.name(i)), listing.types[i]);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

void touch(const fs::path& path) {
    test::write_text(path, "x");
}

// One change to the directory under test; what names it in the trace of a failure, and change gets
// the directory's path.
struct Step {
    const char* what;
    std::function<void(const fs::path&)> change;
};

} // namespace

TEST(DirectoryCache, KeptListingFollowsEveryChange) {
    TempDir dir;
    const fs::path d = dir.path();
    touch(d / "a.pcx");
    touch(d / "B.PCX");
    fs::create_directory(d / "pics");
    // The target is relative, so the link leads to a.pcx until a later step renames that file.
    // From then on it leads nowhere and must still be listed as a new reading lists it.
    fs::create_symlink("a.pcx", d / "link.pcx");

    // The steps build on one another and can't be reordered: A2.pcx comes from the rename before
    // it, capt0000.pcx is moved into the directory "more" made in the same step, and pics later
    // passes through "more" too.
    const std::vector<Step> steps = {
        {"nothing", [](const fs::path&) {}},
        {"a new file", [](const fs::path& p) { touch(p / "capt0000.pcx"); }},
        {"a file removed", [](const fs::path& p) { fs::remove(p / "B.PCX"); }},
        {"a file renamed", [](const fs::path& p) { fs::rename(p / "a.pcx", p / "A2.pcx"); }},
        {"a file renamed over another",
         [](const fs::path& p) { fs::rename(p / "A2.pcx", p / "capt0000.pcx"); }},
        {"a directory made and a file moved in",
         [](const fs::path& p) {
             fs::create_directory(p / "more");
             fs::rename(p / "capt0000.pcx", p / "more" / "capt0000.pcx");
         }},
        {"a file made, removed and made a directory",
         [](const fs::path& p) {
             // The name ends as a directory although it was first made as a file, so an entry
             // added at the first notice must not keep its old type.
             touch(p / "same");
             fs::remove(p / "same");
             fs::create_directory(p / "same");
         }},
        {"a directory moved out and back under another name",
         [](const fs::path& p) {
             fs::rename(p / "pics", p / "more" / "pics");
             fs::rename(p / "more" / "pics", p / "Pictures");
         }},
        {"a FIFO and a dangling link",
         [](const fs::path& p) {
             // A failed ASSERT_EQ leaves just this lambda, without making the link; the loop over
             // the steps goes on.
             ASSERT_EQ(::mkfifo((p / "fifo").c_str(), 0600), 0);
             fs::create_symlink("nowhere", p / "dangling");
         }},
        {"a file's permissions changed",
         [](const fs::path& p) {
             touch(p / "ro.bmp");
             fs::permissions(p / "ro.bmp", fs::perms::owner_read);
         }},
        {"many files made, more than are applied one by one",
         [](const fs::path& p) {
             // The new names alone outnumber k_notices_before_reading by ten, so with none of them
             // read in between the cache gets past the point where it applies notices singly.
             for (size_t i = 0; i < DirectoryCache::k_notices_before_reading + 10; ++i) {
                 touch(p / ("f" + std::to_string(i)));
             }
         }},
        {"many files removed again",
         [](const fs::path& p) {
             // Stepping by two leaves the odd-numbered files, so the listing has to lose some
             // names of a long run and keep their neighbours.
             for (size_t i = 0; i < DirectoryCache::k_notices_before_reading + 10; i += 2) {
                 fs::remove(p / ("f" + std::to_string(i)));
             }
         }},
    };

    DirectoryCache cache;
    // One cache serves both rounds. The first compares after each step; the second takes no
    // listing until all steps are done, so the replaced directory and all its changes reach the
    // cache at once.
    for (bool use_between : {true, false}) {
        SCOPED_TRACE(use_between ? "listing taken after each change" : "changes piled up");
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.change(d);
            if (use_between) {
                EXPECT_EQ(entries_of(*cache.listing(dir.str())),
                          entries_of(read_directory(dir.str())));
            }
        }
        EXPECT_EQ(entries_of(*cache.listing(dir.str())), entries_of(read_directory(dir.str())));
        // The second round goes over the same names once more.
        fs::remove_all(d);
        // The path now names a new directory, though the cache still holds a listing made for the
        // removed one under the same name.
        fs::create_directory(d);
        touch(d / "a.pcx");
        touch(d / "B.PCX");
        fs::create_directory(d / "pics");
        fs::create_symlink("a.pcx", d / "link.pcx");
    }
}

TEST(DirectoryCache, HandedOutListingStaysAsItWas) {
    TempDir dir;
    touch(dir / "one");
    DirectoryCache cache;
    // This listing is held while the directory changes and a second one is asked for, so the cache
    // may not update in place what it has handed out.
    const auto before = cache.listing(dir.str());
    touch(dir / "two");
    fs::remove(dir / "one");
    const auto after = cache.listing(dir.str());
    EXPECT_EQ(entries_of(*before), (Entries{{"one", DT_REG}}));
    EXPECT_EQ(entries_of(*after), (Entries{{"two", DT_REG}}));
    // New entries come after the ones read, the others keep their order.
    touch(dir / "three");
    const auto last = cache.listing(dir.str());
    // An assertion that ends the test, because name(1) on a shorter listing would read past its
    // end.
    ASSERT_EQ(last->size(), 2u);
    // The names are read directly, as the sorting in entries_of would hide their order. "three"
    // sorts before "two", so a listing kept in alphabetical order would fail here.
    EXPECT_EQ(last->name(0), "two");
    EXPECT_EQ(last->name(1), "three");
}

// The name of a kept directory may come to lead elsewhere: the directory
// replaced by another, removed, or one on the way renamed.
TEST(DirectoryCache, NameThatLeadsToAnotherDirectory) {
    TempDir dir;
    const fs::path art = dir / "art";
    fs::create_directories(art);
    touch(art / "old.pcx");
    DirectoryCache cache;
    ASSERT_EQ(entries_of(*cache.listing(art.string())), (Entries{{"old.pcx", DT_REG}}));

    // The first directory lives on as art.old with old.pcx in it. A cache that followed the
    // directory instead of the name would still answer with that file.
    fs::rename(art, dir / "art.old");
    fs::create_directory(art);
    touch(art / "new.pcx");
    EXPECT_EQ(entries_of(*cache.listing(art.string())), (Entries{{"new.pcx", DT_REG}}));

    fs::remove_all(art);
    // A directory that is gone still yields a listing to look into, marked as not readable. That
    // flag tells it apart from the empty directory made next, which is readable with size 0.
    EXPECT_FALSE(cache.listing(art.string())->readable);
    fs::create_directory(art);
    EXPECT_TRUE(cache.listing(art.string())->readable);
    EXPECT_TRUE(cache.listing(art.string())->size() == 0);

    // A directory above renamed and another put in its place.
    const fs::path deep = dir / "top" / "inner";
    fs::create_directories(deep);
    touch(deep / "first");
    ASSERT_EQ(entries_of(*cache.listing(deep.string())), (Entries{{"first", DT_REG}}));
    // Nothing inside "inner" changes here, just the name of its parent, so notices about the kept
    // directory itself would not be enough to show that the path leads elsewhere.
    fs::rename(dir / "top", dir / "top.old");
    fs::create_directories(deep);
    touch(deep / "second");
    EXPECT_EQ(entries_of(*cache.listing(deep.string())), (Entries{{"second", DT_REG}}));
}

// One directory under two names, and more directories than are kept: each
// listing still follows its directory.
TEST(DirectoryCache, SharedAndManyDirectories) {
    TempDir dir;
    fs::create_directory(dir / "real");
    fs::create_directory_symlink("real", dir / "alias");
    DirectoryCache cache;
    const std::string real  = (dir / "real").string();
    const std::string alias = (dir / "alias").string();
    // Both names are listed before the file is made, so each already has an empty listing that
    // must be brought up to date, not merely read for the first time.
    EXPECT_EQ(cache.listing(real)->size(), 0u);
    EXPECT_EQ(cache.listing(alias)->size(), 0u);
    touch(dir / "real" / "x");
    EXPECT_EQ(entries_of(*cache.listing(real)), (Entries{{"x", DT_REG}}));
    EXPECT_EQ(entries_of(*cache.listing(alias)), (Entries{{"x", DT_REG}}));

    std::vector<std::string> many;
    // Three directories more than the cache keeps, so they can't all stay in it while the rounds
    // go over them.
    for (size_t i = 0; i < DirectoryCache::k_kept_directories + 3; ++i) {
        many.push_back((dir / ("d" + std::to_string(i))).string());
        fs::create_directory(many.back());
    }
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < many.size(); ++i) {
            // Each round adds one file per directory, so by the last round a listing must hold r0,
            // r1 and r2, including the files made before the directory was last asked for.
            touch(fs::path(many[i]) / ("r" + std::to_string(round)));
            EXPECT_EQ(entries_of(*cache.listing(many[i])), entries_of(read_directory(many[i])));
        }
    }
}
