#include "platform/directory_cache.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace tessery {

namespace {

// What a listing is told of: entries made, removed and renamed, and the
// directory itself going away, being moved or having its permissions
// changed. Writing to a file changes no listing, so it is not asked for.
constexpr uint32_t k_notices = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                               IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// The file systems whose every change is made through this kernel, so that
// its notices miss none: disks of this machine and memory. Network file
// systems (and FUSE, which may be one) are left out.
bool notices_are_complete(const std::string& directory) {
    struct statfs fs;
    if (::statfs(directory.c_str(), &fs) != 0) {
        return false;
    }
    constexpr int64_t k_local[] = {
        0xEF53,     // ext2, ext3, ext4
        0x01021994, // tmpfs
        0x858458F6, // ramfs
        0x58465342, // xfs
        0x9123683E, // btrfs
        0xF2F52010, // f2fs
        0x794C7630, // overlayfs
        0xCA451A4E, // bcachefs
        0x2FC12FC1, // zfs
        0x52654973, // reiserfs
        0x3153464A, // jfs
        0x4D44,     // FAT
        0x2011BAB0, // exFAT
        0x7366746E, // NTFS (the kernel's own driver)
    };
    const int64_t type = static_cast<int64_t>(fs.f_type) & 0xFFFFFFFF;
    return std::find(std::begin(k_local), std::end(k_local), type) != std::end(k_local);
}

// The kind of a file, in the terms of a directory entry.
uint8_t entry_type(mode_t mode) {
    if (S_ISREG(mode)) {
        return DT_REG;
    }
    if (S_ISDIR(mode)) {
        return DT_DIR;
    }
    if (S_ISLNK(mode)) {
        return DT_LNK;
    }
    if (S_ISFIFO(mode)) {
        return DT_FIFO;
    }
    if (S_ISSOCK(mode)) {
        return DT_SOCK;
    }
    if (S_ISCHR(mode)) {
        return DT_CHR;
    }
    return S_ISBLK(mode) ? DT_BLK : DT_UNKNOWN;
}

// The entries of an open directory but "." and ".."; the descriptor is the
// stream's, closed with it.
DirectoryListing read_open_directory(const std::string& directory, int fd) {
    DirectoryListing listing;
    listing.directory = directory;
    DIR* stream       = ::fdopendir(fd);
    if (stream == nullptr) {
        ::close(fd);
        return listing;
    }
    listing.readable = true;
    while (dirent* entry = ::readdir(stream)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            listing.add(name, entry->d_type);
        }
    }
    ::closedir(stream);
    return listing;
}

int open_directory(const std::string& directory) {
    return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

std::string join_path(const std::string& directory, std::string_view name) {
    std::string path = directory;
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}

std::optional<size_t> DirectoryListing::index_of(std::string_view name) const {
    for (size_t i = 0; i < size(); ++i) {
        if (starts[i + 1] - starts[i] == name.size() &&
            std::memcmp(names.data() + starts[i], name.data(), name.size()) == 0) {
            return i;
        }
    }
    return std::nullopt;
}

void DirectoryListing::remove(size_t i) {
    const uint32_t begin  = starts[i];
    const uint32_t length = starts[i + 1] - begin;
    names.erase(begin, length);
    starts.erase(starts.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    for (size_t j = i + 1; j < starts.size(); ++j) {
        starts[j] -= length;
    }
    types.erase(types.begin() + static_cast<std::ptrdiff_t>(i));
}

DirectoryListing read_directory(const std::string& directory) {
    const int fd = open_directory(directory);
    if (fd < 0) {
        DirectoryListing listing;
        listing.directory = directory;
        return listing;
    }
    return read_open_directory(directory, fd);
}

DirectoryCache::~DirectoryCache() {
    if (notify_fd_ >= 0) {
        ::close(notify_fd_);
    }
}

std::shared_ptr<const DirectoryListing> DirectoryCache::listing(const std::string& directory) {
    if (notify_off_) {
        return std::make_shared<DirectoryListing>(read_directory(directory));
    }
    take_notices();
    for (size_t i = 0; i < kept_.size(); ++i) {
        Kept& kept = kept_[i];
        if (kept.directory != directory) {
            continue;
        }
        // The name may lead to another directory now, if one on the way was
        // renamed or replaced; the notices of the old one say nothing of it.
        struct stat now;
        if (!kept.stale && ::stat(directory.c_str(), &now) == 0 && now.st_dev == kept.device &&
            now.st_ino == kept.inode) {
            kept.last_use = ++uses_;
            kept.notices  = 0;
            return kept.listing;
        }
        forget(i, true);
        break;
    }
    return read_and_keep(directory);
}

std::shared_ptr<const DirectoryListing>
DirectoryCache::read_and_keep(const std::string& directory) {
    if (notify_fd_ < 0) {
        notify_fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (notify_fd_ < 0) {
            notify_off_ = true;
            return std::make_shared<DirectoryListing>(read_directory(directory));
        }
    }
    const int fd = open_directory(directory);
    struct stat opened;
    if (fd < 0 || ::fstat(fd, &opened) != 0 || !notices_are_complete(directory)) {
        if (fd >= 0) {
            ::close(fd);
        }
        return std::make_shared<DirectoryListing>(read_directory(directory));
    }
    // The notices are asked for before the reading, so that what changes
    // while it goes on is told too. They are asked for the directory that
    // was opened, through its descriptor, so that the notices, the
    // identity and the reading are all of one directory.
    int watch =
        ::inotify_add_watch(notify_fd_, ("/proc/self/fd/" + std::to_string(fd)).c_str(), k_notices);
    if (watch < 0) {
        watch = ::inotify_add_watch(notify_fd_, directory.c_str(), k_notices);
    }
    if (watch < 0) {
        return std::make_shared<DirectoryListing>(read_open_directory(directory, fd));
    }
    // The same directory under another name shares the watch; it is kept
    // under the newer name only.
    for (size_t i = 0; i < kept_.size(); ++i) {
        if (kept_[i].watch == watch) {
            forget(i, false);
            break;
        }
    }
    auto listing = std::make_shared<DirectoryListing>(read_open_directory(directory, fd));
    if (!listing->readable) {
        ::inotify_rm_watch(notify_fd_, watch);
        return listing;
    }
    if (kept_.size() == k_kept_directories) {
        auto oldest =
            std::min_element(kept_.begin(), kept_.end(),
                             [](const Kept& a, const Kept& b) { return a.last_use < b.last_use; });
        forget(static_cast<size_t>(oldest - kept_.begin()), true);
    }
    Kept kept;
    kept.directory = directory;
    kept.watch     = watch;
    kept.device    = opened.st_dev;
    kept.inode     = opened.st_ino;
    kept.last_use  = ++uses_;
    kept.listing   = listing;
    kept_.push_back(std::move(kept));
    // What changed during the reading; the reading may or may not show it,
    // and applying it either way gives the directory as it is now.
    take_notices();
    return listing;
}

void DirectoryCache::take_notices() {
    if (notify_fd_ < 0) {
        return;
    }
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(notify_fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;
        }
        for (ssize_t at = 0; at < got;) {
            inotify_event notice;
            std::memcpy(&notice, buffer + at, sizeof notice);
            const char* name = buffer + at + sizeof notice;
            at += static_cast<ssize_t>(sizeof notice + notice.len);
            if ((notice.mask & IN_Q_OVERFLOW) != 0) {
                // Some notices were lost: nothing kept can be trusted.
                forget_all();
                continue;
            }
            const int watch = notice.wd;
            auto kept       = std::find_if(kept_.begin(), kept_.end(),
                                           [watch](const Kept& k) { return k.watch == watch; });
            if (kept == kept_.end()) {
                continue;
            }
            const size_t index = static_cast<size_t>(kept - kept_.begin());
            if ((notice.mask & IN_IGNORED) != 0) {
                forget(index, false);
            } else if ((notice.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0 ||
                       (notice.len == 0 && (notice.mask & IN_ATTRIB) != 0)) {
                // Gone, moved, or perhaps no longer readable.
                forget(index, true);
            } else if (notice.len > 0) {
                apply(*kept, notice.mask, std::string_view(name, ::strnlen(name, notice.len)));
            }
        }
    }
}

void DirectoryCache::apply(Kept& kept, uint32_t mask, std::string_view name) {
    if (kept.stale || (mask & IN_ATTRIB) != 0) {
        // A file's permissions or times do not change its kind.
        return;
    }
    if (++kept.notices > k_notices_before_reading) {
        kept.stale = true;
        return;
    }
    // A listing handed out stays as it was; the change goes into a copy.
    if (kept.listing.use_count() > 1) {
        kept.listing = std::make_shared<DirectoryListing>(*kept.listing);
    }
    DirectoryListing& listing         = *kept.listing;
    const std::optional<size_t> index = listing.index_of(name);
    if ((mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
        if (index) {
            listing.remove(*index);
        }
        return;
    }
    // A new or renamed entry: its kind as it is now. One already gone again
    // is left out; the notice of its going follows.
    struct stat st;
    if (::lstat(join_path(kept.directory, name).c_str(), &st) != 0) {
        return;
    }
    if (index) {
        listing.types[*index] = entry_type(st.st_mode);
    } else {
        listing.add(name, entry_type(st.st_mode));
    }
}

void DirectoryCache::forget(size_t i, bool remove_watch) {
    if (remove_watch) {
        ::inotify_rm_watch(notify_fd_, kept_[i].watch);
    }
    kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(i));
}

void DirectoryCache::forget_all() {
    while (!kept_.empty()) {
        forget(kept_.size() - 1, true);
    }
}

} // namespace tessery
