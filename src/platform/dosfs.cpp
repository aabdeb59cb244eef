#include "platform/dosfs.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// How DOS names are mapped onto the Linux file system.
//
// Case. DOS upper-cased every name, so `palette.dm1` and `PALETTE.DM1` were one
// file. Here each path component is looked up as written first; only when no
// entry has exactly that name is the directory scanned for one that differs
// in the case of the letters a-z alone (bytes outside ASCII are compared as
// they are, since DOS had no single idea of their case). When several entries
// match that way and none exactly, the one whose real name is smallest byte
// by byte is taken, so that the choice does not depend on the directory's
// order and a name always reaches the same file.
//
// Separators. Both `/` and `\` separate components, so paths written by the
// DOS program and by this one both resolve. A name that starts with either is
// absolute. `..` is taken lexically: it removes the last component of the
// path resolved so far (the root stays the root), as DOS's current directory
// string did; every component before a separator must be a directory.
//
// Listings. A name whose first character is a dot (other than "." and "..")
// is a hidden file on Linux and is treated like a DOS file with the hidden
// attribute: it is listed only when the search attribute includes 0x02. Names
// holding a `\` are never listed, since no path could reach them.

namespace tessery {

namespace {

char dos_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (dos_upper(a[i]) != dos_upper(b[i])) {
            return false;
        }
    }
    return true;
}

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

size_t last_separator(std::string_view path) {
    return path.find_last_of("/\\");
}

std::string parent_of(const std::string& directory) {
    size_t slash = directory.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        return "/";
    }
    return directory.substr(0, slash);
}

// The pieces between separators, empty ones included (a trailing separator
// gives an empty last piece).
std::vector<std::string_view> split_components(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || is_separator(path[i])) {
            parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

bool is_directory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_dot_name(std::string_view name) {
    return name == "." || name == "..";
}

// The smallest real name in the listing equal to `component` without regard
// to case.
std::optional<std::string> match_in(const DirectoryListing& listing, std::string_view component) {
    std::optional<std::string_view> best;
    for (size_t i = 0; i < listing.size(); ++i) {
        const std::string_view name = listing.name(i);
        if (same_name(name, component) && (!best || name < *best)) {
            best = name;
        }
    }
    return best ? std::optional<std::string>(std::string(*best)) : std::nullopt;
}

// The real name of the entry of `directory` that `component` names: the
// component itself when an entry has exactly that name, otherwise the
// smallest real name equal to it without regard to case, from the listing
// when it is of that directory, otherwise from the directory's listing now.
std::optional<std::string> match_entry(const std::string& directory, std::string_view component,
                                       const DirectoryListing* listing,
                                       DirectoryCache& directories) {
    struct stat st;
    if (::lstat(join_path(directory, component).c_str(), &st) == 0) {
        return std::string(component);
    }
    return listing != nullptr && listing->directory == directory
               ? match_in(*listing, component)
               : match_in(*directories.listing(directory), component);
}

// A lexically normalised absolute path with `/` only, for the home directory
// the program is given (a Linux path, so `\` is an ordinary character in it).
std::string normalise_home(std::string path) {
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        std::string base = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
        path             = base + "/" + path;
    }
    std::string result = "/";
    size_t start       = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') {
            continue;
        }
        std::string_view part(path.data() + start, i - start);
        start = i + 1;
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            result = parent_of(result);
        } else {
            result = join_path(result, part);
        }
    }
    return result;
}

// Opens a regular file. O_NONBLOCK keeps the open itself from waiting on a
// FIFO that happens to carry the name; it is cleared again once the file is
// known to be a regular one.
int open_regular(const std::string& path, int flags, mode_t mode = 0666) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0) {
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool write_all(int fd, const uint8_t* data, size_t count) {
    while (count > 0) {
        ssize_t done = ::write(fd, data, count);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        // A write that moves nothing would be asked again for ever.
        if (done <= 0) {
            return false;
        }
        data += done;
        count -= static_cast<size_t>(done);
    }
    return true;
}

// The parts written one after another. Each 2 MiB is handed to the disk as
// soon as it is written, so that the disk works while the rest is copied
// in, instead of all of it waiting for the fsync that follows (a save of
// 15 MB ends some 8% sooner). Handing over is only a hint, whose answer is
// not looked at (some file systems do not take it): the fsync alone
// decides what is on the disk.
bool write_parts(int fd, std::span<const std::span<const uint8_t>> parts) {
    constexpr size_t k_stretch = size_t{2} << 20;
    size_t written             = 0;
    size_t handed_over         = 0;
    for (std::span<const uint8_t> part : parts) {
        const uint8_t* data = part.data();
        size_t left         = part.size();
        while (left > 0) {
            const size_t piece = std::min(left, k_stretch - (written - handed_over));
            if (!write_all(fd, data, piece)) {
                return false;
            }
            data += piece;
            left -= piece;
            written += piece;
            if (written - handed_over == k_stretch) {
                ::sync_file_range(fd, static_cast<off_t>(handed_over), k_stretch,
                                  SYNC_FILE_RANGE_WRITE);
                handed_over = written;
            }
        }
    }
    return true;
}

// Temporary files of a save. A save writes ".NAME.XXXXXXXX.tessery~" beside
// NAME (X a random hexadecimal digit) and renames it over NAME; a program
// stopped before the rename leaves it behind, hidden by its leading dot. The
// next save of NAME removes those it left, and nothing else, so the name
// must say whose it is beyond doubt: the fixed-length tail after the stem
// means that the stem, and so NAME, can be read back from it exactly. A
// NAME too long for that within the 255 bytes a directory entry may hold is
// cut, and the hash of the whole NAME follows the cut part instead; the tail
// ".tessery#" keeps those names apart from the plain ones.
//
// Whether such a file is stale is told by a lock: a save holds an exclusive
// lock on its temporary file from its creation until after the rename, and
// the system drops the lock of a process that is killed. A file whose lock
// can be taken belongs to no save in progress, whichever program made it.
constexpr size_t k_name_max_bytes                  = 255;
constexpr size_t k_temporary_digits                = 8;
constexpr std::string_view k_temporary_mark        = ".tessery~";
constexpr std::string_view k_temporary_hashed_mark = ".tessery#";

struct TemporaryPattern {
    std::string stem; // "." and the name, or its cut part and hash
    std::string_view mark;
};

uint64_t name_hash(std::string_view name) {
    // FNV-1a, 64 bits: the same name always gives the same hash, in every
    // run of the program.
    uint64_t hash = 14695981039346656037ull;
    for (char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

TemporaryPattern temporary_pattern(std::string_view leaf) {
    const size_t tail = 1 + k_temporary_digits + k_temporary_mark.size();
    if (1 + leaf.size() + tail <= k_name_max_bytes) {
        return {"." + std::string(leaf), k_temporary_mark};
    }
    char hash[20];
    std::snprintf(hash, sizeof hash, "#%016llx", static_cast<unsigned long long>(name_hash(leaf)));
    const size_t kept = k_name_max_bytes - tail - 1 - std::strlen(hash);
    return {"." + std::string(leaf.substr(0, kept)) + hash, k_temporary_hashed_mark};
}

std::string temporary_name(const TemporaryPattern& pattern, uint32_t random) {
    char digits[k_temporary_digits + 2];
    std::snprintf(digits, sizeof digits, ".%08x", static_cast<unsigned>(random));
    return pattern.stem + digits + std::string(pattern.mark);
}

bool is_temporary_name(const TemporaryPattern& pattern, std::string_view name) {
    const size_t stem = pattern.stem.size();
    if (name.size() != stem + 1 + k_temporary_digits + pattern.mark.size() ||
        name.substr(0, stem) != pattern.stem || name[stem] != '.' ||
        name.substr(stem + 1 + k_temporary_digits) != pattern.mark) {
        return false;
    }
    for (char c : name.substr(stem + 1, k_temporary_digits)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Creates a fresh temporary file for a save of `leaf` in the directory and
// locks it. The lock is taken after the creation, so a cleaner may have
// removed the name in between; the name is checked to still be this file,
// and another is made if not. -1 on failure.
int create_temporary(const std::string& directory, const TemporaryPattern& pattern,
                     std::string& path) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path   = join_path(directory, temporary_name(pattern, static_cast<uint32_t>(random())));
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return -1;
        }
        struct stat opened;
        struct stat named;
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &opened) != 0) {
            ::close(fd);
            ::unlink(path.c_str());
            return -1;
        }
        if (::lstat(path.c_str(), &named) == 0 && same_file(opened, named)) {
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

// Removes the temporary files of earlier saves of `leaf` in the directory
// that no save holds any longer. Only regular files of exactly the
// temporary pattern are looked at, and each is removed only while its lock
// is held here and its name still leads to the file that was locked.
void remove_stale_temporaries(DirectoryCache& directories, const std::string& directory,
                              std::string_view leaf) {
    const TemporaryPattern pattern = temporary_pattern(leaf);
    std::vector<std::string> candidates;
    {
        const std::shared_ptr<const DirectoryListing> listing = directories.listing(directory);
        for (size_t i = 0; i < listing->size(); ++i) {
            if (is_temporary_name(pattern, listing->name(i))) {
                candidates.emplace_back(listing->name(i));
            }
        }
    }
    if (candidates.empty()) {
        return;
    }
    const int directory_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory_fd < 0) {
        return;
    }
    for (const std::string& name : candidates) {
        int fd = -1;
        for (int access : {O_RDONLY, O_WRONLY}) {
            fd = ::openat(directory_fd, name.c_str(),
                          access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd >= 0 || errno != EACCES) {
                break;
            }
        }
        if (fd < 0) {
            continue;
        }
        struct stat opened;
        struct stat named;
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(directory_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            same_file(opened, named)) {
            ::unlinkat(directory_fd, name.c_str(), 0);
        }
        ::close(fd);
    }
    ::close(directory_fd);
}

// A file handle over a POSIX descriptor. The position is kept here and every
// transfer names it (pread, pwrite), so that tell() needs no system call and
// a failed transfer never moves the position by surprise.
class PosixFile : public DosFile {
  public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override { ::close(fd_); }
    PosixFile(const PosixFile&)            = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    size_t read(void* buffer, size_t count) override {
        return transfer(static_cast<uint8_t*>(buffer), count, ::pread);
    }

    size_t write(const void* buffer, size_t count) override {
        return transfer(static_cast<const uint8_t*>(buffer), count, ::pwrite);
    }

    int64_t seek(int64_t offset, SeekFrom from) override {
        int64_t base = 0;
        switch (from) {
            case SeekFrom::start:
                base = 0;
                break;
            case SeekFrom::current:
                base = position_;
                break;
            case SeekFrom::end:
                base = size();
                if (base < 0) {
                    return -1;
                }
                break;
        }
        if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) {
            return -1;
        }
        position_ = base + offset;
        return position_;
    }

    int64_t tell() const override { return position_; }

    bool eof() const override { return position_ >= size(); }

    int64_t size() const override {
        struct stat st;
        if (::fstat(fd_, &st) != 0) {
            return -1;
        }
        return st.st_size;
    }

  private:
    // Moves count bytes at the position with pread or pwrite, going on after
    // a short transfer or an interrupted call, until all are moved, the end
    // of the file is reached or the call fails. Returns the bytes moved; the
    // position advances by as many.
    template <typename Byte, typename Call>
    size_t transfer(Byte* bytes, size_t count, Call call) {
        size_t total = 0;
        while (total < count) {
            const ssize_t done = call(fd_, bytes + total, count - total, position_);
            if (done < 0 && errno == EINTR) {
                continue;
            }
            if (done <= 0) {
                break;
            }
            total += static_cast<size_t>(done);
            position_ += done;
        }
        return total;
    }

    int fd_;
    int64_t position_ = 0;
};

// The base and extension of a name as DOS saw them: the extension is what
// follows the last dot, and a name without a dot has an empty one. "." and
// ".." are names without an extension.
struct NameParts {
    std::string_view base;
    std::string_view extension;
};

NameParts split_extension(std::string_view name) {
    size_t dot = name.rfind('.');
    if (is_dot_name(name) || dot == std::string_view::npos) {
        return {name, {}};
    }
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// One field of a DOS pattern: `*` matches any run of characters, `?` one
// character, and `?`s at the end of the field may also match nothing (DOS
// padded names and patterns with blanks, which a `?` matched).
bool field_matches(std::string_view pattern, std::string_view text) {
    size_t p      = 0;
    size_t t      = 0;
    size_t star   = std::string_view::npos;
    size_t resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star   = p++;
            resume = t;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || dos_upper(pattern[p]) == dos_upper(text[t]))) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) {
        ++p;
    }
    return p == pattern.size();
}

} // namespace

Dosfs::Dosfs(std::string home_directory)
    : home_(normalise_home(std::move(home_directory))), current_(home_) {}

bool Dosfs::change_directory(std::string_view path) {
    std::optional<std::string> target = resolve(path);
    if (!target || !is_directory(*target) || ::access(target->c_str(), X_OK) != 0) {
        return false;
    }
    current_ = std::move(*target);
    return true;
}

std::optional<std::string> Dosfs::resolve(std::string_view name) const {
    return resolve(name, nullptr);
}

std::optional<std::string> Dosfs::resolve(std::string_view name,
                                          const DirectoryListing& listing) const {
    return resolve(name, &listing);
}

std::optional<std::string> Dosfs::resolve(std::string_view name,
                                          const DirectoryListing* listing) const {
    if (name.empty() || name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::string path                    = is_separator(name.front()) ? std::string("/") : current_;
    std::vector<std::string_view> parts = split_components(name);
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string_view part = parts[i];
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            path = parent_of(path);
            continue;
        }
        std::optional<std::string> real = match_entry(path, part, listing, *directories_);
        if (!real) {
            return std::nullopt;
        }
        path = join_path(path, *real);
        if (i + 1 < parts.size() && !is_directory(path)) {
            return std::nullopt;
        }
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return path;
}

std::optional<Dosfs::Location> Dosfs::locate(std::string_view name,
                                             const DirectoryListing* listing) const {
    if (name.empty() || name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    size_t separator      = last_separator(name);
    std::string_view leaf = separator == std::string_view::npos ? name : name.substr(separator + 1);
    if (leaf.empty() || is_dot_name(leaf)) {
        return std::nullopt;
    }
    Location location;
    if (separator == std::string_view::npos) {
        location.directory = current_;
    } else if (separator == 0) {
        location.directory = "/";
    } else {
        std::optional<std::string> directory = resolve(name.substr(0, separator));
        if (!directory) {
            return std::nullopt;
        }
        location.directory = std::move(*directory);
    }
    if (!is_directory(location.directory)) {
        return std::nullopt;
    }
    std::optional<std::string> real = match_entry(location.directory, leaf, listing, *directories_);
    location.name                   = real ? std::move(*real) : std::string(leaf);
    return location;
}

std::unique_ptr<DosFile> Dosfs::open(std::string_view name, OpenMode mode) const {
    std::string path;
    int flags = 0;
    if (mode == OpenMode::create_truncate || mode == OpenMode::create_keep) {
        std::optional<Location> location = locate(name, nullptr);
        if (!location) {
            return nullptr;
        }
        path  = join_path(location->directory, location->name);
        flags = mode == OpenMode::create_truncate ? O_WRONLY | O_CREAT | O_TRUNC : O_RDWR | O_CREAT;
    } else {
        std::optional<std::string> resolved = resolve(name);
        if (!resolved) {
            return nullptr;
        }
        path  = std::move(*resolved);
        flags = mode == OpenMode::read ? O_RDONLY : mode == OpenMode::write ? O_WRONLY : O_RDWR;
    }
    int fd = open_regular(path, flags);
    if (fd < 0) {
        return nullptr;
    }
    return std::make_unique<PosixFile>(fd);
}

bool Dosfs::is_file(std::string_view name) const {
    std::optional<std::string> path = resolve(name);
    struct stat st;
    return path && ::stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<FileIdentity> Dosfs::file_identity(std::string_view name) const {
    std::optional<std::string> path = resolve(name);
    struct stat st;
    if (!path || ::stat(path->c_str(), &st) != 0) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::optional<std::vector<uint8_t>> Dosfs::read_file(std::string_view name) const {
    std::optional<std::string> path = resolve(name);
    if (!path) {
        return std::nullopt;
    }
    int fd = open_regular(*path, O_RDONLY);
    if (fd < 0) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    // A file too large to be held in memory is a file that cannot be read:
    // the callers go on as for one that does not open, and the editor keeps
    // its unsaved work instead of ending on the failed allocation.
    try {
        // The bytes go straight into their vector, sized for the file and
        // one byte more, so that the read which finds the end needs no
        // room of its own; a file that has grown since (or that tells no
        // size) makes the vector grow.
        struct stat st;
        size_t expected = 0;
        if (::fstat(fd, &st) == 0 && st.st_size > 0) {
            expected = static_cast<size_t>(st.st_size);
        }
        bytes.resize(expected + 1);
        size_t filled = 0;
        for (;;) {
            if (filled == bytes.size()) {
                bytes.resize(bytes.size() + std::max<size_t>(bytes.size() / 2, 65536));
            }
            ssize_t done = ::read(fd, bytes.data() + filled, bytes.size() - filled);
            if (done < 0 && errno == EINTR) {
                continue;
            }
            if (done < 0) {
                ::close(fd);
                return std::nullopt;
            }
            if (done == 0) {
                break;
            }
            filled += static_cast<size_t>(done);
        }
        bytes.resize(filled);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return std::nullopt;
    } catch (const std::length_error&) {
        ::close(fd);
        return std::nullopt;
    }
    ::close(fd);
    return bytes;
}

bool Dosfs::replace_file(std::string_view name, std::span<const uint8_t> bytes) const {
    return replace_file_in_parts(name, {&bytes, 1});
}

bool Dosfs::replace_file_in_parts(std::string_view name,
                                  std::span<const std::span<const uint8_t>> parts) const {
    std::optional<PreparedReplacement> replacement = prepare_replacement(name, parts, nullptr);
    return replacement && replacement->put_in_place();
}

bool Dosfs::replace_file(std::string_view name, std::span<const uint8_t> bytes,
                         const DirectoryListing& listing) const {
    std::optional<PreparedReplacement> replacement =
        prepare_replacement(name, {&bytes, 1}, &listing);
    return replacement && replacement->put_in_place();
}

std::optional<PreparedReplacement>
Dosfs::prepare_replacement(std::string_view name, std::span<const uint8_t> bytes) const {
    return prepare_replacement(name, {&bytes, 1}, nullptr);
}

std::optional<PreparedReplacement>
Dosfs::prepare_replacement_in_parts(std::string_view name,
                                    std::span<const std::span<const uint8_t>> parts) const {
    return prepare_replacement(name, parts, nullptr);
}

std::optional<PreparedReplacement>
Dosfs::prepare_replacement(std::string_view name, std::span<const std::span<const uint8_t>> parts,
                           const DirectoryListing* listing) const {
    std::optional<Location> location = locate(name, listing);
    if (!location) {
        return std::nullopt;
    }
    std::string directory = location->directory;
    std::string leaf      = location->name;
    std::string target    = join_path(directory, leaf);

    // A symbolic link stays in place: the file it leads to is the one
    // replaced, in that file's own directory.
    struct stat old_file;
    bool existed = false;
    if (::lstat(target.c_str(), &old_file) == 0) {
        if (S_ISLNK(old_file.st_mode)) {
            char real[PATH_MAX];
            if (::realpath(target.c_str(), real) == nullptr) {
                return std::nullopt;
            }
            target    = real;
            directory = parent_of(target);
            leaf      = target.substr(target.rfind('/') + 1);
            if (::stat(target.c_str(), &old_file) != 0) {
                return std::nullopt;
            }
        }
        existed = true;
        // A read-only file is refused as DOS refused to open it for writing;
        // renaming over it would otherwise succeed wherever the directory is
        // writable.
        if (!S_ISREG(old_file.st_mode) ||
            ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            return std::nullopt;
        }
    } else if (errno != ENOENT) {
        return std::nullopt;
    }

    // The temporary file is hidden (a leading dot), so that no listing shows
    // it should the program be stopped before the rename.
    const TemporaryPattern pattern = temporary_pattern(leaf);
    std::string temporary;
    int fd = create_temporary(directory, pattern, temporary);
    if (fd < 0) {
        return std::nullopt;
    }
    // The lock is held until the rename is done, through a second
    // descriptor, so that the first can be closed (and its errors seen)
    // before the rename.
    const int lock_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);

    bool written = lock_fd >= 0 && write_parts(fd, parts);
    if (written && existed) {
        // Ownership is kept where the system allows it (when run by root, or
        // for a group the user belongs to); the permission bits always are.
        if (::fchown(fd, old_file.st_uid, old_file.st_gid) != 0) {
            [[maybe_unused]] int ignored = ::fchown(fd, static_cast<uid_t>(-1), old_file.st_gid);
        }
        written = ::fchmod(fd, old_file.st_mode & 0777) == 0;
    }
    written = written && ::fsync(fd) == 0;
    written = (::close(fd) == 0) && written;
    if (!written) {
        ::unlink(temporary.c_str());
        if (lock_fd >= 0) {
            ::close(lock_fd);
        }
        return std::nullopt;
    }
    return PreparedReplacement(std::move(temporary), std::move(target), std::move(directory),
                               std::move(leaf), lock_fd, directories_);
}

PreparedReplacement::PreparedReplacement(std::string temporary, std::string target,
                                         std::string directory, std::string leaf, int lock_fd,
                                         std::shared_ptr<DirectoryCache> directories)
    : temporary_(std::move(temporary)), target_(std::move(target)),
      directory_(std::move(directory)), leaf_(std::move(leaf)), lock_fd_(lock_fd), pending_(true),
      directories_(std::move(directories)) {}

PreparedReplacement::PreparedReplacement(PreparedReplacement&& other) noexcept
    : temporary_(std::move(other.temporary_)), target_(std::move(other.target_)),
      directory_(std::move(other.directory_)), leaf_(std::move(other.leaf_)),
      lock_fd_(std::exchange(other.lock_fd_, -1)), pending_(std::exchange(other.pending_, false)),
      directories_(std::move(other.directories_)) {}

PreparedReplacement& PreparedReplacement::operator=(PreparedReplacement&& other) noexcept {
    if (this != &other) {
        discard();
        temporary_   = std::move(other.temporary_);
        target_      = std::move(other.target_);
        directory_   = std::move(other.directory_);
        leaf_        = std::move(other.leaf_);
        lock_fd_     = std::exchange(other.lock_fd_, -1);
        pending_     = std::exchange(other.pending_, false);
        directories_ = std::move(other.directories_);
    }
    return *this;
}

PreparedReplacement::~PreparedReplacement() {
    discard();
}

void PreparedReplacement::release_lock() {
    if (lock_fd_ >= 0) {
        ::close(lock_fd_);
        lock_fd_ = -1;
    }
}

void PreparedReplacement::discard() {
    if (pending_) {
        ::unlink(temporary_.c_str());
        pending_ = false;
    }
    release_lock();
}

bool PreparedReplacement::put_in_place() {
    if (!pending_) {
        return false;
    }
    pending_ = false;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        ::unlink(temporary_.c_str());
        release_lock();
        return false;
    }
    release_lock();
    // The rename itself reaches the disk with the directory.
    int directory_fd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory_fd >= 0) {
        ::fsync(directory_fd);
        ::close(directory_fd);
    }
    remove_stale_temporaries(*directories_, directory_, leaf_);
    return true;
}

std::vector<DirEntry> Dosfs::find(std::string_view pattern, uint8_t attribute) const {
    std::vector<DirEntry> found;
    if (pattern.empty() || pattern.find('\0') != std::string_view::npos) {
        return found;
    }
    size_t separator = last_separator(pattern);
    std::string_view leaf =
        separator == std::string_view::npos ? pattern : pattern.substr(separator + 1);
    std::string directory;
    if (separator == std::string_view::npos) {
        directory = current_;
    } else if (separator == 0) {
        directory = "/";
    } else {
        std::optional<std::string> resolved = resolve(pattern.substr(0, separator));
        if (!resolved) {
            return found;
        }
        directory = std::move(*resolved);
    }
    if (leaf.empty()) {
        return found;
    }
    return find_in(*directories_->listing(directory), leaf, attribute);
}

std::shared_ptr<const DirectoryListing> Dosfs::list_directory() const {
    return directories_->listing(current_);
}

std::vector<DirEntry> Dosfs::find(const DirectoryListing& listing, std::string_view pattern,
                                  uint8_t attribute) const {
    if (pattern.empty() || pattern.find('\0') != std::string_view::npos ||
        last_separator(pattern) != std::string_view::npos || listing.directory != current_) {
        return find(pattern, attribute);
    }
    return find_in(listing, pattern, attribute);
}

std::vector<DirEntry> Dosfs::find_in(const DirectoryListing& listing, std::string_view leaf,
                                     uint8_t attribute) const {
    std::vector<DirEntry> found;
    if (!listing.readable) {
        return found;
    }
    bool directories = (attribute & dos_attribute::k_directory) != 0;
    bool hidden      = (attribute & dos_attribute::k_hidden) != 0;
    // DOS lists "." and ".." first in every directory but a root.
    if (directories && listing.directory != "/") {
        for (std::string_view dot : {".", ".."}) {
            if (matches(leaf, dot)) {
                found.push_back({std::string(dot), true});
            }
        }
    }
    for (size_t i = 0; i < listing.size(); ++i) {
        const std::string_view name = listing.name(i);
        if ((name.front() == '.' && !hidden) || name.find('\\') != std::string_view::npos ||
            !matches(leaf, name)) {
            continue;
        }
        bool is_dir = false;
        if (listing.types[i] == DT_REG) {
            is_dir = false;
        } else if (listing.types[i] == DT_DIR) {
            is_dir = true;
        } else {
            // Symbolic links are listed as what they lead to; broken ones,
            // devices, FIFOs and sockets are not listed.
            struct stat st;
            if (::stat(join_path(listing.directory, name).c_str(), &st) != 0) {
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                is_dir = true;
            } else if (!S_ISREG(st.st_mode)) {
                continue;
            }
        }
        if (is_dir && !directories) {
            continue;
        }
        found.push_back({std::string(name), is_dir});
    }
    return found;
}

bool Dosfs::matches(std::string_view pattern, std::string_view name) {
    NameParts wanted = split_extension(pattern);
    NameParts actual = split_extension(name);
    return field_matches(wanted.base, actual.base) &&
           field_matches(wanted.extension, actual.extension);
}

bool Dosfs::dos_less(std::string_view a, std::string_view b) {
    size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        auto x = static_cast<unsigned char>(dos_upper(a[i]));
        auto y = static_cast<unsigned char>(dos_upper(b[i]));
        if (x != y) {
            return x < y;
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    return a < b;
}

} // namespace tessery
