#pragma once

// names.h, the C header of tile names that the engine's map editor reads as
// well: one "#define NAME NUMBER" line per named tile, CR LF line ends.
//
// The file is read by its bytes, the way the map editor reads it:
// - everything up to and including the first "#" is passed over (the
//   comment line);
// - while a line starts with "#" or "/": its first word is skipped (up to
//   and including the first byte of 32 or below), the bytes above 32 that
//   follow are the name (exactly one separator is expected: a second blank
//   gives an empty name), and every decimal digit from there up to and
//   including the next CR makes up the number; a LF after that CR is passed
//   over;
// - the first line that starts with any other byte (a blank line, a space,
//   a letter) ends the reading, and so does the end of the file, after the
//   line it falls in.
// A name longer than 16 characters is cut to 16; a line whose number is
// above 6143 names no tile; an empty name empties the slot; a later line for
// the same number wins. A LF that follows no CR is read as if it were CR LF,
// so that a header with LF-only line ends reads as one with CR LF.

#include "model/tiles.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tessery {

// The first line of every header written, without its CR LF.
inline constexpr std::string_view k_names_comment_line =
    "//Be careful when changing this file - it is parsed by Tessery and Vantor.";

// Reads the header's bytes into `names`, whose slots are all emptied first.
// Returns where reading stopped: the offset of the first byte of the line
// that ended it, or the size of the file when reading ran to its end. What
// lies from there on is the part of the file these rules do not read.
size_t parse_names_header(std::span<const uint8_t> bytes, TileNameTable& names);

// The header for `names`: the comment line, then "#define NAME NUMBER" for
// every named tile in increasing order, each line ended by CR LF, then
// `kept_tail` as it is.
std::vector<uint8_t> serialize_names_header(const TileNameTable& names,
                                            std::span<const uint8_t> kept_tail = {});

} // namespace tessery
