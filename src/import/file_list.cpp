#include "import/file_list.h"

#include "screen/display.h"

#include <algorithm>

namespace tessery {

namespace {

bool take_found(Editor& ed, const std::vector<DirEntry>& found, bool subdirectories) {
    if (found.empty()) {
        return false;
    }
    auto& list    = ed.import.file_list;
    bool left_out = false;
    for (const DirEntry& entry : found) {
        // A search with the directory bit lists files as well.
        if (subdirectories && !entry.directory) {
            continue;
        }
        if (entry.name == ".") {
            continue;
        }
        if (list.size() < static_cast<size_t>(k_file_list_limit)) {
            list.push_back(FileListEntry{entry.name, subdirectories});
        } else {
            left_out = true;
        }
    }
    // The message is the same for every entry left out and each showing
    // replaces the one before, so showing it once leaves the status line as
    // showing it for each would, without redrawing it thousands of times in
    // a large directory.
    if (left_out) {
        show_status(ed, "Too many files! (max=256)");
    }
    return true;
}

} // namespace

bool list_files(Editor& ed, std::string_view pattern) {
    const bool subdirectories = pattern == k_subdirectory_pattern;
    return take_found(
        ed, subdirectories ? ed.fs.find("*.*", dos_attribute::k_directory) : ed.fs.find(pattern, 0),
        subdirectories);
}

bool list_files(Editor& ed, std::string_view pattern, const DirectoryListing& listing) {
    const bool subdirectories = pattern == k_subdirectory_pattern;
    return take_found(ed,
                      subdirectories ? ed.fs.find(listing, "*.*", dos_attribute::k_directory)
                                     : ed.fs.find(listing, pattern, 0),
                      subdirectories);
}

void sort_file_list(Editor& ed) {
    // Names in one directory are distinct, so the order is total and the
    // sort's stability does not show.
    std::stable_sort(ed.import.file_list.begin(), ed.import.file_list.end(),
                     [](const FileListEntry& a, const FileListEntry& b) {
                         return Dosfs::dos_less(a.name, b.name);
                     });
}

} // namespace tessery
