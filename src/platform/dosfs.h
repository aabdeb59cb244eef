#pragma once

// The DOS file services, provided over the Linux file system. Names resolve
// without regard to case, as on DOS; the current directory is this object's
// own (the process's working directory is never changed), so that every
// Editor, and every test, has its own.

#include "platform/directory_cache.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessery {

enum class OpenMode {
    read,            // existing file, read only
    write,           // existing file, write only, no truncation
    read_write,      // existing file, read and write, no truncation
    create_truncate, // create, or truncate an existing one; write only
    create_keep,     // create, or open an existing one without truncation; read and write
};

enum class SeekFrom { start, current, end };

// An open file. Closed when destroyed.
class DosFile {
  public:
    virtual ~DosFile() = default;
    // Bytes actually transferred.
    virtual size_t read(void* buffer, size_t count)        = 0;
    virtual size_t write(const void* buffer, size_t count) = 0;
    // New position, or -1 on failure.
    virtual int64_t seek(int64_t offset, SeekFrom from) = 0;
    virtual int64_t tell() const                        = 0;
    virtual bool eof() const                            = 0;
    virtual int64_t size() const                        = 0;
};

// Which file a name leads to: two names with the same identity are one
// file, as a symbolic link and the file it leads to are, or two hard links.
struct FileIdentity {
    uint64_t device                             = 0;
    uint64_t inode                              = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

struct DirEntry {
    std::string name; // the real name, so that it opens
    bool directory = false;
};

// Search attribute bits. Linux files whose names start with a dot count as
// hidden files.
namespace dos_attribute {
constexpr uint8_t k_hidden    = 0x02;
constexpr uint8_t k_directory = 0x10;
} // namespace dos_attribute

// A replacement written whole and flushed beside the file it replaces, not
// yet renamed over it. Writers that must change several files together
// prepare each of them and put them in place only once all were written.
// One dropped or discarded before it is put in place removes its temporary
// file and leaves the old file as it was.
class PreparedReplacement {
  public:
    PreparedReplacement(PreparedReplacement&& other) noexcept;
    PreparedReplacement& operator=(PreparedReplacement&& other) noexcept;
    PreparedReplacement(const PreparedReplacement&)            = delete;
    PreparedReplacement& operator=(const PreparedReplacement&) = delete;
    ~PreparedReplacement();

    // Renames the temporary file over the old one. False, the old file
    // untouched and the temporary file removed, when the rename fails or
    // the replacement was put in place or discarded before.
    bool put_in_place();
    void discard();

  private:
    friend class Dosfs;
    PreparedReplacement(std::string temporary, std::string target, std::string directory,
                        std::string leaf, int lock_fd, std::shared_ptr<DirectoryCache> directories);
    void release_lock();

    std::string temporary_;
    std::string target_;
    std::string directory_;
    // The name of the file replaced, whose stale temporary files a
    // successful rename removes.
    std::string leaf_;
    // Holds the temporary file's lock until the rename is done.
    int lock_fd_  = -1;
    bool pending_ = false;
    std::shared_ptr<DirectoryCache> directories_;
};

class Dosfs {
  public:
    // The home directory is the directory current when the program starts;
    // it is also the starting current directory. An absolute path.
    explicit Dosfs(std::string home_directory);

    const std::string& home() const { return home_; }
    const std::string& current() const { return current_; }

    // Change directory: absolute, or relative to the current directory;
    // ".." and "." as usual; `\` accepted as a separator; components matched
    // without regard to case (a name of exactly that case first, otherwise
    // the smallest real name by bytes). False (and unchanged) when it does
    // not exist or cannot be entered.
    bool change_directory(std::string_view path);
    void go_home() { current_ = home_; }

    // The full path an existing name (file or directory) resolves to, matching
    // each component without regard to case; nullopt when nothing matches.
    std::optional<std::string> resolve(std::string_view name) const;

    // Open a regular file. Creating a name that matches an existing file
    // without regard to case opens that file; a new file gets the name as
    // written. Null when it cannot be opened.
    std::unique_ptr<DosFile> open(std::string_view name, OpenMode mode) const;

    // Whether the name resolves to a regular file, through symbolic links.
    bool is_file(std::string_view name) const;

    // The identity of the file the name resolves to, through symbolic links;
    // nullopt when it does not resolve or the file cannot be reached.
    std::optional<FileIdentity> file_identity(std::string_view name) const;

    // The whole file, or nullopt when it cannot be read, as when it is too
    // large to be held in memory.
    std::optional<std::vector<uint8_t>> read_file(std::string_view name) const;

    // Replaces the file whole or not at all: a temporary file in the same
    // directory is written and flushed, then renamed over the old one, whose
    // permission bits it keeps. An existing file of another case is replaced
    // under its own name; a symbolic link is kept and the file it leads to
    // replaced (a broken link is a failure). The owner is kept where the
    // system allows it. A file the user may not write is refused. False,
    // with the old file untouched and no temporary file left, on any failure.
    //
    // The temporary file is ".NAME.XXXXXXXX.tessery~" (eight random
    // lower-case hexadecimal digits) beside NAME, or, for a NAME too long
    // for that, ".CUT#HASH.XXXXXXXX.tessery#" with the start of NAME and a
    // hash of all of it; it is locked until the rename is done. A successful
    // save removes the temporary files that saves of the same NAME left
    // behind when they were stopped, regular files of exactly that pattern
    // whose lock no one holds, and no other file.
    bool replace_file(std::string_view name, std::span<const uint8_t> bytes) const;
    // The same with the file's bytes in parts, written one after another from
    // where they lie.
    bool replace_file_in_parts(std::string_view name,
                               std::span<const std::span<const uint8_t>> parts) const;

    // The first half of replace_file: the temporary file written and
    // flushed, with the same refusals; nullopt (and nothing left behind) on
    // any failure. Its lock is held until it is put in place or discarded;
    // putting it in place removes the stale temporary files as above.
    std::optional<PreparedReplacement> prepare_replacement(std::string_view name,
                                                           std::span<const uint8_t> bytes) const;
    std::optional<PreparedReplacement>
    prepare_replacement_in_parts(std::string_view name,
                                 std::span<const std::span<const uint8_t>> parts) const;

    // Find first / find next in one: the entries of the current directory (or
    // of the directory part of the pattern) whose names match the DOS pattern
    // (`*` and `?`, without regard to case; "*.*" matches every name, with or
    // without a dot). attribute 0 lists ordinary files only; with the
    // directory bit (0x10) directories are listed as well, "." and ".." among
    // them as DOS lists them outside a root (and first). Hidden files (a
    // leading dot) only with the hidden bit (0x02). In directory order.
    // Symbolic links are listed as what they lead to; broken links, FIFOs,
    // devices and names holding a `\` (which no path could reach) are not.
    std::vector<DirEntry> find(std::string_view pattern, uint8_t attribute) const;

    // The entries of the current directory, read once, for the calls below;
    // the listing kept between commands itself, never changed afterwards.
    std::shared_ptr<const DirectoryListing> list_directory() const;
    // Reads the current directory now, to be kept where it can be, so that
    // the first command that lists it answers as fast as the later ones.
    void keep_listing() const { directories_->listing(current_); }
    // find(), resolve() and replace_file() for a name or pattern without a
    // directory part, matched against the listing of the current directory
    // instead of a fresh reading of it (a name of exactly the case written
    // is still looked for first in the directory itself).
    std::vector<DirEntry> find(const DirectoryListing& listing, std::string_view pattern,
                               uint8_t attribute) const;
    std::optional<std::string> resolve(std::string_view name,
                                       const DirectoryListing& listing) const;
    bool replace_file(std::string_view name, std::span<const uint8_t> bytes,
                      const DirectoryListing& listing) const;

    // DOS pattern match of one name, without regard to case. Pattern and name
    // are each split at their last dot into a base and an extension (empty
    // without a dot; "." and ".." have none), and the two fields are matched
    // separately: `*` matches any run, also in the middle of long names,
    // `?` one character, and `?`s ending a field may match nothing. So
    // "*.BMP" matches "a.b.bmp", "*" and "*." match only names without an
    // extension, as on DOS, and "CAPT????.PCX" matches "capt12.pcx".
    static bool matches(std::string_view pattern, std::string_view name);

    // The order of a sorted DOS listing: names compared upper-cased byte by
    // byte, ties broken by the real name.
    static bool dos_less(std::string_view a, std::string_view b);

  private:
    // Where a file to be written goes: its resolved directory, and the real
    // name of the entry it matches, or the name as written when none does.
    struct Location {
        std::string directory;
        std::string name;
    };
    // With a listing, a component in the listing's directory is matched
    // against it.
    std::optional<Location> locate(std::string_view name, const DirectoryListing* listing) const;
    std::optional<std::string> resolve(std::string_view name,
                                       const DirectoryListing* listing) const;
    std::optional<PreparedReplacement>
    prepare_replacement(std::string_view name, std::span<const std::span<const uint8_t>> parts,
                        const DirectoryListing* listing) const;
    std::vector<DirEntry> find_in(const DirectoryListing& listing, std::string_view leaf,
                                  uint8_t attribute) const;

    std::string home_;
    std::string current_;
    // The listings every search and every match without regard to case
    // read, kept between calls; shared by copies of this object.
    std::shared_ptr<DirectoryCache> directories_ = std::make_shared<DirectoryCache>();
};

} // namespace tessery
