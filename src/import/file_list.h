#pragma once

// The file list: the entries of a directory search, gathered for the file
// selector (subdirectories and pictures) and for the tile capture (the
// captures already taken).

#include "screen/editor.h"

#include <string_view>

namespace tessery {

// The pattern that lists subdirectories instead of files.
constexpr std::string_view k_subdirectory_pattern = "SUBD";

// Appends the entries of the current directory that match a DOS pattern
// ("*.BMP", "CAPT????.PCX"), or with "SUBD" its subdirectories (".." among
// them, "." never), to the file list. An entry that does not fit in the
// list's 256 is left out and "Too many files! (max=256)" shown. False
// when the search finds nothing at all.
bool list_files(Editor& ed, std::string_view pattern);
// The same from a listing of the current directory already read.
bool list_files(Editor& ed, std::string_view pattern, const DirectoryListing& listing);

// Sorts the file list into the order of a DOS listing: names compared
// upper-cased byte by byte (ties by the real name), directories and files
// together, so that ".." comes first.
void sort_file_list(Editor& ed);

} // namespace tessery
