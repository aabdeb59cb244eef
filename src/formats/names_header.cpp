#include "formats/names_header.h"

#include <cstring>
#include <string>

namespace tessery {

namespace {

constexpr uint8_t k_cr    = 13;
constexpr uint8_t k_lf    = 10;
constexpr uint8_t k_blank = 32;

// The header's bytes one at a time, a LF that follows no CR given as CR and
// then LF.
class HeaderBytes {
  public:
    explicit HeaderBytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // False at the end of the file.
    bool next(uint8_t& byte) {
        if (lf_pending_) {
            lf_pending_ = false;
            last_       = position_++;
            byte        = k_lf;
            return true;
        }
        if (position_ >= bytes_.size()) {
            return false;
        }
        last_ = position_;
        byte  = bytes_[position_];
        if (byte == k_lf && (position_ == 0 || bytes_[position_ - 1] != k_cr)) {
            lf_pending_ = true;
            byte        = k_cr;
            return true;
        }
        ++position_;
        return true;
    }

    // Where the byte read last lies in the file (for a CR given before a
    // LF, where that LF lies).
    size_t last_offset() const { return last_; }

  private:
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
    size_t last_     = 0;
    bool lf_pending_ = false;
};

bool is_line_start(uint8_t byte) {
    return byte == '#' || byte == '/';
}

} // namespace

size_t parse_names_header(std::span<const uint8_t> bytes, TileNameTable& names) {
    for (TileName& slot : names) {
        slot.fill('\0');
    }
    HeaderBytes in(bytes);
    uint8_t byte = 0;
    do {
        if (!in.next(byte)) {
            return bytes.size();
        }
    } while (byte != '#');

    for (;;) {
        // Each step stops at the end of the file; the line read so far is
        // still stored, and then reading ends.
        bool more = true;
        do {
            more = in.next(byte);
        } while (more && byte > k_blank);

        std::string name;
        while (more && (more = in.next(byte)) && byte > k_blank) {
            if (name.size() < k_name_characters) {
                name.push_back(static_cast<char>(byte));
            }
        }

        int number      = 0;
        bool in_a_range = true;
        while (more && (more = in.next(byte)) && byte != k_cr) {
            if (byte >= '0' && byte <= '9') {
                number = number * 10 + (byte - '0');
                if (number >= k_tile_count) {
                    // Stays out of range however many digits follow.
                    in_a_range = false;
                    number     = k_tile_count;
                }
            }
        }

        if (in_a_range) {
            TileName& slot = names[number];
            slot.fill('\0');
            std::memcpy(slot.data(), name.data(), name.size());
        }

        if (!more || !in.next(byte)) {
            return bytes.size();
        }
        if (byte == k_lf && !in.next(byte)) {
            return bytes.size();
        }
        if (!is_line_start(byte)) {
            return in.last_offset();
        }
    }
}

std::vector<uint8_t> serialize_names_header(const TileNameTable& names,
                                            std::span<const uint8_t> kept_tail) {
    std::string text(k_names_comment_line);
    text += "\r\n";
    for (int t = 0; t < k_tile_count; ++t) {
        const TileName& slot = names[t];
        // A slot holds at most 16 characters, whether or not a zero ends it.
        const size_t length = strnlen(slot.data(), k_name_characters);
        if (length == 0) {
            continue;
        }
        text += "#define ";
        text.append(slot.data(), length);
        text += ' ';
        text += std::to_string(t);
        text += "\r\n";
    }
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.insert(bytes.end(), kept_tail.begin(), kept_tail.end());
    return bytes;
}

} // namespace tessery
