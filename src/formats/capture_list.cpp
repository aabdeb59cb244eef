#include "formats/capture_list.h"

#include <algorithm>
#include <limits>

namespace tessery {

namespace {

bool is_line_end(char c) {
    return c == '\r' || c == '\n';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The blanks that the C library's number and word reading skips.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The bytes a path may hold that its field cannot: the blanks that end the
// word, the comma that ends the field, and the '%' that starts an encoded
// byte.
bool is_encoded(char c) {
    return is_blank(c) || c == ',' || c == '%';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

constexpr int64_t k_int32_min = std::numeric_limits<int32_t>::min();
constexpr int64_t k_int32_max = std::numeric_limits<int32_t>::max();

// Decimal digits from `text` on, their value held at the 32-bit limits.
int64_t digits_value(std::string_view text, size_t& i, bool negative) {
    int64_t value = 0;
    while (i < text.size() && is_digit(text[i])) {
        if (value <= k_int32_max + 1) {
            value = value * 10 + (text[i] - '0');
        }
        ++i;
    }
    return std::clamp(negative ? -value : value, k_int32_min, k_int32_max);
}

// A number field read as the C library reads a long: blanks, a sign, digits,
// and whatever follows them ignored; 0 without digits.
int32_t number_field(std::string_view field) {
    size_t i = 0;
    while (i < field.size() && is_blank(field[i])) {
        ++i;
    }
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
        negative = field[i] == '-';
        ++i;
    }
    return static_cast<int32_t>(digits_value(field, i, negative));
}

// One word: leading blanks skipped, cut at the next blank.
std::string_view word_field(std::string_view field) {
    size_t start = 0;
    while (start < field.size() && is_blank(field[start])) {
        ++start;
    }
    size_t end = start;
    while (end < field.size() && !is_blank(field[end])) {
        ++end;
    }
    return field.substr(start, end - start);
}

// The number a line starts with, for the sorted update: its leading digits
// only, 0 when it starts with none.
int64_t line_number(std::string_view bytes, size_t at) {
    return digits_value(bytes, at, false);
}

// From a line's first byte past its other bytes and every line-end byte
// after them: the first byte of the next line that holds anything.
size_t next_line(std::string_view bytes, size_t at) {
    while (at < bytes.size() && !is_line_end(bytes[at])) {
        ++at;
    }
    while (at < bytes.size() && is_line_end(bytes[at])) {
        ++at;
    }
    return at;
}

std::string_view as_text(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

std::vector<std::string_view> capture_list_lines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        if (is_line_end(bytes[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < bytes.size() && !is_line_end(bytes[end])) {
            ++end;
        }
        lines.push_back(bytes.substr(at, end - at));
        // The line-end byte belongs to the line; a second one starts the
        // next line and is dropped there.
        at = end < bytes.size() ? end + 1 : end;
    }
    return lines;
}

std::optional<CaptureRecord> parse_capture_record(std::string_view line) {
    // The line as a C string: a zero byte ends it.
    line = line.substr(0, line.find('\0'));

    std::string_view fields[6];
    size_t start = 0;
    for (int f = 0; f < 5; ++f) {
        const size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            return std::nullopt;
        }
        fields[f] = line.substr(start, comma - start);
        start     = comma + 1;
    }
    fields[5] = line.substr(start);

    CaptureRecord record;
    record.tile   = number_field(fields[0]);
    record.path   = decode_capture_path(word_field(fields[1]));
    record.left   = number_field(fields[2]);
    record.top    = number_field(fields[3]);
    record.width  = number_field(fields[4]);
    record.height = number_field(fields[5]);
    return record;
}

std::vector<CaptureRecord> read_capture_records(std::span<const uint8_t> list) {
    std::vector<CaptureRecord> records;
    for (std::string_view line : capture_list_lines(as_text(list))) {
        if (auto record = parse_capture_record(line)) {
            records.push_back(std::move(*record));
        }
    }
    return records;
}

std::optional<CaptureRecord> find_capture_record(std::span<const uint8_t> list, int32_t tile) {
    for (std::string_view line : capture_list_lines(as_text(list))) {
        auto record = parse_capture_record(line);
        if (record && record->tile == tile) {
            return record;
        }
    }
    return std::nullopt;
}

std::string capture_record_line(const CaptureRecord& record) {
    std::string line = std::to_string(record.tile);
    line += ',';
    line += encode_capture_path(record.path);
    for (int32_t value : {record.left, record.top, record.width, record.height}) {
        line += ',';
        line += std::to_string(value);
    }
    line += "\r\n";
    return line;
}

std::vector<uint8_t> update_capture_list(std::span<const uint8_t> list,
                                         const CaptureRecord& record) {
    const std::string_view bytes = as_text(list);
    const int64_t tile           = record.tile;

    // The insertion point: the first line numbered the tile or more.
    size_t insert_at = 0;
    while (insert_at < bytes.size() && line_number(bytes, insert_at) < tile) {
        insert_at = next_line(bytes, insert_at);
    }
    // The tile's old records run on while the lines are numbered the tile.
    // In a sorted list no line after the insertion point is numbered less;
    // one that is (a list put out of order by hand, a note without a digit,
    // a record that starts with a blank) is another tile's and is kept.
    size_t resume_at = insert_at;
    while (resume_at < bytes.size() && line_number(bytes, resume_at) == tile) {
        resume_at = next_line(bytes, resume_at);
    }

    std::vector<uint8_t> out(list.begin(), list.begin() + static_cast<ptrdiff_t>(insert_at));
    if (!out.empty() && !is_line_end(static_cast<char>(out.back()))) {
        out.push_back('\r');
        out.push_back('\n');
    }
    const std::string line = capture_record_line(record);
    out.insert(out.end(), line.begin(), line.end());
    out.insert(out.end(), list.begin() + static_cast<ptrdiff_t>(resume_at), list.end());
    return out;
}

std::vector<uint8_t> renumber_capture_list(std::span<const uint8_t> list,
                                           const std::function<int32_t(int32_t)>& renumbered) {
    std::vector<std::string> lines;
    bool moved = false;
    for (const std::string_view line : capture_list_lines(as_text(list))) {
        std::optional<CaptureRecord> record = parse_capture_record(line);
        const int32_t number                = record ? renumbered(record->tile) : 0;
        if (!record || number == record->tile) {
            lines.emplace_back(line);
            continue;
        }
        moved = true;
        if (number >= 0) {
            record->tile                 = number;
            const std::string moved_line = capture_record_line(*record);
            lines.emplace_back(moved_line.substr(0, moved_line.size() - 2));
        }
    }
    if (!moved) {
        return {list.begin(), list.end()};
    }
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return line_number(a, 0) < line_number(b, 0);
    });
    std::vector<uint8_t> out;
    for (const std::string& line : lines) {
        out.insert(out.end(), line.begin(), line.end());
        out.push_back('\r');
        out.push_back('\n');
    }
    return out;
}

std::string encode_capture_path(std::string_view path) {
    static constexpr char k_hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (is_encoded(c)) {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += k_hex[byte >> 4];
            out += k_hex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string decode_capture_path(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '%' && i + 2 < field.size()) {
            const int high = hex_value(field[i + 1]);
            const int low  = hex_value(field[i + 2]);
            const char c   = static_cast<char>(high * 16 + low);
            if (high >= 0 && low >= 0 && is_encoded(c)) {
                out += c;
                i += 2;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

CapturePathParts split_capture_path(std::string_view path) {
    const size_t separator = path.find_last_of("/\\");
    if (separator == std::string_view::npos) {
        return {"", std::string(path)};
    }
    // A file in the root keeps the root's separator as its directory.
    const size_t directory_end = separator == 0 ? 1 : separator;
    return {std::string(path.substr(0, directory_end)), std::string(path.substr(separator + 1))};
}

} // namespace tessery
