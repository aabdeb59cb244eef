#pragma once

// The capture list capfil.txt: for each grabbed tile, the picture it came
// from and the rectangle (or point) that was taken. Plain text, one record a
// line, written as
//
//   tile,path,left,top,width,height CR LF
//
// with the four numbers in decimal; width and height 0 mean a point. The
// list is kept sorted by tile number with one record per tile. A reader
// takes carriage return, line feed or both as line ends, and skips blank
// lines; lines may be of any length and the list of any size.
//
// Paths are written absolute with '/'. A blank, a comma and a '%' in a path
// are written as %20, %2C and %25 (and the other blanks, tab to carriage
// return, as %09 to %0D), so that every path fits the one-word field;
// records made on DOS, with '\', read back as well.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessery {

struct CaptureRecord {
    int32_t tile = 0;
    // As recorded, decoded: the picture's directory, a separator ('/' or,
    // in old records, '\') and its file name.
    std::string path;
    int32_t left   = 0;
    int32_t top    = 0;
    int32_t width  = 0;
    int32_t height = 0;

    // A record of width and height 0 asks for a point grab around
    // (left, top).
    bool is_point() const { return width == 0 && height == 0; }
    friend bool operator==(const CaptureRecord&, const CaptureRecord&) = default;
};

// The lines of a capture list as its readers cut them: a line-end byte (CR
// or LF) at the start of a line is dropped, so blank lines and the LF of a
// CR LF vanish; a line runs up to its first line-end byte, which is not part
// of it, or to the end of the bytes.
std::vector<std::string_view> capture_list_lines(std::string_view bytes);

// One line read as a record: cut at its first five commas, field 1 a decimal
// number (leading blanks and a sign allowed, what follows the digits
// ignored), field 2 one word (leading blanks skipped, cut at the first
// blank), fields 3 to 6 decimal numbers. Numbers beyond 32 bits are held at
// the nearest 32-bit value; a field without digits reads 0. A line with
// fewer than five commas is no record. The path is decoded.
std::optional<CaptureRecord> parse_capture_record(std::string_view line);

// Every record of a list, in file order; lines that are no record are left
// out.
std::vector<CaptureRecord> read_capture_records(std::span<const uint8_t> list);

// The first record of the tile, if the list holds one.
std::optional<CaptureRecord> find_capture_record(std::span<const uint8_t> list, int32_t tile);

// The record's line, CR LF included, with its path encoded.
std::string capture_record_line(const CaptureRecord& record);

// The list with the record in its place: before the first line whose number
// is the record's tile or more, replacing the run of lines numbered exactly
// that tile which starts there (lines after it numbered less are kept). The number of a line is the
// value of the decimal digits it starts with, 0 when it starts with none, so recording tile 0 also
// replaces the lines before it that start with no digit. Every other byte is kept as it was; when
// the bytes before the new line end without a line end, CR LF is put between them so that no two
// records run together.
std::vector<uint8_t> update_capture_list(std::span<const uint8_t> list,
                                         const CaptureRecord& record);

// The list after tiles moved: the record of a tile that moved goes with it,
// its line written anew under the tile's new number, and the record of a
// tile that went (`renumbered` gives -1) is dropped. The lines are then put
// in the order of their numbers again, those of one number in the order
// they had, each ending in CR LF; every other line is kept as it was. The
// list as it stands when no record moved.
std::vector<uint8_t> renumber_capture_list(std::span<const uint8_t> list,
                                           const std::function<int32_t(int32_t)>& renumbered);

// A path as the record field holds it, and back. Decoding turns the codes
// of exactly those bytes (%20, %2C, %25, %09 to %0D, the letters in either
// case) back into them; any other '%' stays as it is, as in a record written
// by hand.
std::string encode_capture_path(std::string_view path);
std::string decode_capture_path(std::string_view field);

// A recorded path cut at its last separator, '/' or '\': the directory
// (empty when there is no separator, "/" or "\" for a file in the root) and
// the file name.
struct CapturePathParts {
    std::string directory;
    std::string name;
};
CapturePathParts split_capture_path(std::string_view path);

} // namespace tessery
