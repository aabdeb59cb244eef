#pragma once

// Directory listings kept between commands. Reading a directory of 100,000
// entries takes the system tens of milliseconds, several frames, and the
// same directories are read again and again: the home directory by every
// tile capture and after every save, the picture directories by the file
// selector. A listing read once is kept, and the system's notices of what
// was created, removed and renamed in the directory since (inotify) are
// applied to it before it is used again, so that it always says what a new
// reading would.
//
// A listing is kept only where the notices are complete: on file systems of
// this machine's own disks and memory, where every change passes through
// this kernel. A directory shared over the network is read every time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tessery {

// One reading of a directory: the real names of its entries but "." and
// "..", and the kind the directory gave each (its d_type), in directory
// order. A command that searches a directory and then looks a name up or
// writes a file in it passes the listing along, so that all it does sees
// the same entries however many names are matched without regard to case.
// The names lie end to end in one string, so that a directory of 100,000
// entries is a few allocations.
struct DirectoryListing {
    std::string directory;
    bool readable = false;
    std::string names;
    std::vector<uint32_t> starts{0}; // name i is names[starts[i], starts[i + 1])
    std::vector<uint8_t> types;

    size_t size() const { return types.size(); }
    std::string_view name(size_t i) const {
        return std::string_view(names).substr(starts[i], starts[i + 1] - starts[i]);
    }
    void add(std::string_view name, uint8_t type) {
        names += name;
        starts.push_back(static_cast<uint32_t>(names.size()));
        types.push_back(type);
    }
    // The entry of exactly this name.
    std::optional<size_t> index_of(std::string_view name) const;
    // Entry i taken out; the others keep their order.
    void remove(size_t i);
};

// The path of an entry of the directory.
std::string join_path(const std::string& directory, std::string_view name);

// The entries of the directory read now; not readable when it cannot be
// opened.
DirectoryListing read_directory(const std::string& directory);

class DirectoryCache {
  public:
    DirectoryCache() = default;
    ~DirectoryCache();
    DirectoryCache(const DirectoryCache&)            = delete;
    DirectoryCache& operator=(const DirectoryCache&) = delete;

    // The listing of the directory as a reading now would give it: the kept
    // one brought up to date, or a new reading (kept where it can be). The
    // value is never changed afterwards; later changes go into a copy.
    std::shared_ptr<const DirectoryListing> listing(const std::string& directory);

    // How many directories are kept at most; the one used longest ago
    // gives way.
    static constexpr size_t k_kept_directories = 8;
    // More notices than this for one directory at a time, and it is read
    // again instead: applying each one looks through the whole listing.
    static constexpr size_t k_notices_before_reading = 512;

  private:
    struct Kept {
        std::string directory;
        int watch         = -1;
        dev_t device      = 0;
        ino_t inode       = 0;
        uint64_t last_use = 0;
        size_t notices    = 0;
        bool stale        = false;
        std::shared_ptr<DirectoryListing> listing;
    };

    void take_notices();
    void apply(Kept& kept, uint32_t mask, std::string_view name);
    void forget(size_t i, bool remove_watch);
    void forget_all();
    std::shared_ptr<const DirectoryListing> read_and_keep(const std::string& directory);

    int notify_fd_   = -1;
    bool notify_off_ = false; // the system gave no notices; every listing is read
    uint64_t uses_   = 0;
    std::vector<Kept> kept_;
};

} // namespace tessery
