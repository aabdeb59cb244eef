#include "formats/gif.h"

#include "formats/picture_decoding.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace tessery {

using picture_decoding::ByteReader;
using picture_decoding::le16;
using picture_decoding::PictureCanvas;

namespace {

// The codes of a GIF image's data: its sub-blocks (a length byte and that
// many bytes, up to a zero length) joined end to end, read least significant
// bit first. The blocks are joined once, before the first code, so that each
// code is taken from three bytes of one buffer.
class GifCodeReader {
  public:
    explicit GifCodeReader(ByteReader& in) {
        for (;;) {
            uint8_t length;
            if (!in.next(length)) {
                cut_short_ = true;
                break;
            }
            if (length == 0) {
                break;
            }
            const std::span<const uint8_t> block =
                in.rest().first(std::min<size_t>(length, in.rest().size()));
            data_.insert(data_.end(), block.begin(), block.end());
            in.skip(block.size());
            if (block.size() < length) {
                cut_short_ = true;
                break;
            }
        }
        bits_ = 8 * static_cast<uint64_t>(data_.size());
        // Room for the two bytes after the last that a code's three-byte
        // read may touch.
        data_.insert(data_.end(), {0, 0});
    }

    // False when the data ends before the code is whole.
    bool code(int width, int& out) {
        if (position_ + static_cast<uint64_t>(width) > bits_) {
            ran_out_ = true;
            return false;
        }
        const uint8_t* p     = data_.data() + (position_ >> 3);
        const uint32_t three = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                               static_cast<uint32_t>(p[2]) << 16;
        out = static_cast<int>((three >> (position_ & 7)) & ((1u << width) - 1));
        position_ += static_cast<uint64_t>(width);
        return true;
    }

    // Whether the file itself ended inside the data and a code was wanted
    // from past that end, rather than the data ending at its zero length
    // byte.
    bool file_ended() const { return cut_short_ && ran_out_; }

  private:
    std::vector<uint8_t> data_;
    uint64_t bits_     = 0;
    uint64_t position_ = 0;
    bool cut_short_    = false;
    bool ran_out_      = false;
};

constexpr int k_lzw_entries   = 4096;
constexpr int k_lzw_max_width = 12;

// Variable-width LZW as GIF uses it, with root size `root_bits` (1 to 8).
// The entry a code defines gets its prefix when the code is read and its
// suffix, the first pixel of the next code's string, when that code is read;
// the next code may name the very entry being completed (the repeated-pattern
// case), so its suffix is set before that code's string is written out. A
// full table goes on at width 12 without new entries; an end code, a code
// naming an entry not yet defined, or the end of the data ends the decoding.
//
// Every entry also keeps its string's length and first pixel, so that a
// string is written from its last pixel back to its first straight where
// it goes. Once the surface's last row is behind, the strings' pixels can
// no longer be drawn and only their lengths are counted, so that a picture
// claiming far more rows than the surface has costs no more than reading
// its codes.
void decode_lzw(GifCodeReader& codes, int root_bits, PictureCanvas& canvas) {
    std::array<uint16_t, k_lzw_entries> prefix{};
    std::array<uint8_t, k_lzw_entries> suffix{};
    std::array<uint8_t, k_lzw_entries> first{};
    // The length of each entry's string: one more than its prefix's.
    std::array<uint16_t, k_lzw_entries> length{};
    // A string that does not land in the picture side by side is put
    // together here first.
    std::array<uint8_t, k_lzw_entries + 1> string{};

    const int roots      = 1 << root_bits;
    const int clear_code = roots;
    const int end_code   = roots + 1;
    const int first_free = roots + 2;
    for (int i = 0; i < roots; ++i) {
        prefix[i] = static_cast<uint16_t>(i);
        suffix[i] = static_cast<uint8_t>(i);
        first[i]  = static_cast<uint8_t>(i);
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
        const uint8_t first_pixel = first[code];
        if (next <= k_lzw_entries) {
            suffix[next - 1] = first_pixel;
        }
        if (next < k_lzw_entries) {
            prefix[next] = static_cast<uint16_t>(code);
            first[next]  = first_pixel;
            length[next] = static_cast<uint16_t>(length[code] + 1);
        }
        const int count = length[code];
        if (canvas.past_surface()) {
            canvas.skip(count);
        } else if (!canvas.pass_unseen(count)) {
            // Every defined entry's prefix is a smaller code, and its
            // length one less, so the walk ends at a root after count - 1
            // steps.
            uint8_t* placed = canvas.place(count);
            uint8_t* out    = placed != nullptr ? placed : string.data();
            int walk        = code;
            for (int i = count - 1; i > 0; --i) {
                out[i] = suffix[walk];
                walk   = prefix[walk];
            }
            out[0] = first_pixel;
            if (placed == nullptr) {
                canvas.emit_string(out, count);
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
    canvas.finish();
    picture.complete = !codes.file_ended();
    return picture;
}

} // namespace tessery
