#include "formats/gif.h"

#include "formats/picture_decoding.h"

#include <array>
#include <cstring>

namespace tessery {

using picture_decoding::ByteReader;
using picture_decoding::le16;
using picture_decoding::PictureCanvas;

namespace {

// The codes of a GIF image's data: its sub-blocks (a length byte and that
// many bytes, up to a zero length) joined end to end, read least significant
// bit first.
class GifCodeReader {
  public:
    explicit GifCodeReader(ByteReader& in) : in_(in) {}

    // False when the data ends before the code is whole.
    bool code(int width, int& out) {
        while (bit_count_ < width) {
            uint8_t byte;
            if (!next_data_byte(byte)) {
                return false;
            }
            bits_ |= static_cast<uint32_t>(byte) << bit_count_;
            bit_count_ += 8;
        }
        out = static_cast<int>(bits_ & ((1u << width) - 1));
        bits_ >>= width;
        bit_count_ -= width;
        return true;
    }

    // Whether the file itself ended inside the data, rather than the data
    // ending at its zero length byte.
    bool file_ended() const { return file_ended_; }

  private:
    bool next_data_byte(uint8_t& byte) {
        while (left_in_block_ == 0) {
            uint8_t length;
            if (ended_) {
                return false;
            }
            if (!in_.next(length)) {
                ended_ = file_ended_ = true;
                return false;
            }
            if (length == 0) {
                ended_ = true;
                return false;
            }
            left_in_block_ = length;
        }
        if (!in_.next(byte)) {
            ended_ = file_ended_ = true;
            return false;
        }
        --left_in_block_;
        return true;
    }

    ByteReader& in_;
    uint32_t bits_     = 0;
    int bit_count_     = 0;
    int left_in_block_ = 0;
    bool ended_        = false;
    bool file_ended_   = false;
};

constexpr int k_lzw_entries   = 4096;
constexpr int k_lzw_max_width = 12;

// Variable-width LZW as GIF uses it, with root size `root_bits` (1 to 8).
// The entry a code defines gets its prefix when the code is read and its
// suffix, the first pixel of the next code's string, when that code is read;
// until then the suffix holds this code's own first pixel, which is what it
// turns out to be when the next code names the very entry being completed
// (the repeated-pattern case). A full table goes on at width 12 without new
// entries; an end code, a code naming an entry not yet defined, or the end
// of the data ends the decoding.
//
// Once the surface's last row is behind, the strings' pixels can no longer
// be drawn and only their lengths are counted, so that a picture claiming
// far more rows than the surface has costs no more than reading its codes.
void decode_lzw(GifCodeReader& codes, int root_bits, PictureCanvas& canvas) {
    std::array<uint16_t, k_lzw_entries> prefix{};
    std::array<uint8_t, k_lzw_entries> suffix{};
    // The length of each entry's string: one more than its prefix's.
    std::array<uint16_t, k_lzw_entries> length{};
    std::array<uint8_t, k_lzw_entries + 1> stack{};

    const int roots      = 1 << root_bits;
    const int clear_code = roots;
    const int end_code   = roots + 1;
    const int first_free = roots + 2;
    for (int i = 0; i < roots; ++i) {
        prefix[i] = static_cast<uint16_t>(i);
        suffix[i] = static_cast<uint8_t>(i);
        length[i] = 1;
    }
    int next  = first_free;
    int width = root_bits + 1;
    int limit = 2 * roots;

    while (!canvas.done()) {
        int code;
        if (!codes.code(width, code)) {
            return;
        }
        if (next == limit && width < k_lzw_max_width) {
            limit *= 2;
            ++width;
        }
        if (code == clear_code) {
            next  = first_free;
            width = root_bits + 1;
            limit = 2 * roots;
            continue;
        }
        // Entries below next - 1 are complete and next - 1 is being
        // completed; next itself and above are not defined yet. Once the
        // table is full next stands at one past its end.
        if (code == end_code || code >= next) {
            return;
        }
        if (next < k_lzw_entries) {
            prefix[next] = static_cast<uint16_t>(code);
            length[next] = static_cast<uint16_t>(length[code] + 1);
        }
        if (canvas.past_surface()) {
            canvas.skip(length[code]);
        } else {
            // Every defined entry's prefix is a smaller code, so the walk
            // ends at a root within the table's size.
            int depth = 0;
            int walk  = code;
            while (walk > end_code && depth < k_lzw_entries) {
                stack[depth++] = suffix[walk];
                walk           = prefix[walk];
            }
            uint8_t first_pixel = static_cast<uint8_t>(prefix[walk]);
            stack[depth++]      = first_pixel;
            if (next <= k_lzw_entries) {
                suffix[next - 1] = first_pixel;
            }
            if (next < k_lzw_entries) {
                suffix[next] = first_pixel;
            }
            while (depth > 0) {
                canvas.emit(stack[--depth]);
            }
        }
        if (next <= k_lzw_entries) {
            ++next;
        }
    }
}

// Skips sub-blocks up to and including the zero length byte.
bool skip_sub_blocks(ByteReader& in) {
    for (;;) {
        uint8_t length;
        if (!in.next(length)) {
            return false;
        }
        if (length == 0) {
            return true;
        }
        if (!in.skip(length)) {
            return false;
        }
    }
}

} // namespace

std::optional<Picture> decode_gif(std::span<const uint8_t> bytes) {
    ByteReader in(bytes);
    // Signature and version, then the logical screen descriptor: width,
    // height, packed flags, background colour, pixel aspect ratio.
    std::array<uint8_t, 13> screen{};
    if (!in.read(screen.data(), screen.size())) {
        return std::nullopt;
    }
    if (std::memcmp(screen.data(), "GIF", 3) != 0 || screen[12] != 0) {
        return std::nullopt;
    }
    // Colour tables hold 2 to the power (packed AND 7) + 1 entries of red,
    // green, blue.
    std::array<uint8_t, 768> table{};
    int table_entries = 0;
    if (screen[10] & 0x80) {
        table_entries = 2 << (screen[10] & 7);
        if (!in.read(table.data(), static_cast<size_t>(3 * table_entries))) {
            return std::nullopt;
        }
    }

    // Extensions (0x21, a label, sub-blocks) come before the image
    // descriptor (0x2C); anything else ends the file's pictures.
    for (;;) {
        uint8_t introducer;
        if (!in.next(introducer)) {
            return std::nullopt;
        }
        if (introducer == 0x2C) {
            break;
        }
        if (introducer != 0x21 || !in.skip(1) || !skip_sub_blocks(in)) {
            return std::nullopt;
        }
    }

    // Image descriptor: left, top, width, height, packed flags. The image is
    // drawn at the surface's top-left whatever its position, and its rows
    // in stored order even when the interlace bit (6) is set.
    std::array<uint8_t, 9> image{};
    if (!in.read(image.data(), image.size())) {
        return std::nullopt;
    }
    if (image[8] & 0x80) {
        table_entries = 2 << (image[8] & 7);
        if (!in.read(table.data(), static_cast<size_t>(3 * table_entries))) {
            return std::nullopt;
        }
    }
    // The LZW minimum code size gives the number of root codes; its codes
    // begin one bit wider. Pixels are 8 bits, so more than 8 is refused.
    uint8_t root_bits;
    if (!in.next(root_bits) || root_bits < 1 || root_bits > 8) {
        return std::nullopt;
    }

    Picture picture;
    picture_decoding::take_palette(picture, table.data(), table_entries);
    GifCodeReader codes(in);
    PictureCanvas canvas(picture, le16(&image[4]), le16(&image[6]));
    decode_lzw(codes, root_bits, canvas);
    picture.complete = !codes.file_ended();
    return picture;
}

} // namespace tessery
