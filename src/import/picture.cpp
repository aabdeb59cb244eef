#include "import/picture.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace tessery {

namespace {

constexpr size_t k_block_bytes = 4096;

// The file read in blocks of 4096 bytes, taken a byte at a time; the end of
// the file is the end of the bytes (no reader goes on past it).
class BlockReader {
  public:
    explicit BlockReader(DosFile& file) : file_(file) {}

    bool next(uint8_t& byte) {
        if (position_ == filled_) {
            if (ended_) {
                return false;
            }
            filled_   = file_.read(block_.data(), block_.size());
            position_ = 0;
            if (filled_ == 0) {
                ended_ = true;
                return false;
            }
        }
        byte = block_[position_++];
        return true;
    }

    // All count bytes, or false when the file ends first.
    bool read(uint8_t* out, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            if (!next(out[i])) {
                return false;
            }
        }
        return true;
    }

    bool skip(size_t count) {
        uint8_t byte;
        for (size_t i = 0; i < count; ++i) {
            if (!next(byte)) {
                return false;
            }
        }
        return true;
    }

  private:
    DosFile& file_;
    std::array<uint8_t, k_block_bytes> block_{};
    size_t position_ = 0;
    size_t filled_   = 0;
    bool ended_      = false;
};

void draw_surface_pixel(Editor& ed, int32_t x, int32_t y, uint8_t colour) {
    if (x < k_surface_columns && y < k_surface_rows) {
        uint32_t offset = static_cast<uint32_t>(x) + k_surface_columns * static_cast<uint32_t>(y);
        ed.vga.set_plane_mask(static_cast<uint8_t>(1u << (offset & 3)));
        ed.vga.write_byte(offset >> 2, colour);
    }
}

// Where the next decoded pixel of a picture goes: rows of exactly the
// picture's width, left to right, top to bottom. Pixels off the surface are
// counted but not drawn.
struct PixelCursor {
    Editor& ed;
    int32_t width;
    int32_t height;
    int32_t x   = 0;
    int32_t row = 0;

    // A picture of no width has no pixels at all, however many rows it
    // claims.
    bool done() const { return width <= 0 || row >= height; }

    void emit(uint8_t colour) {
        draw_surface_pixel(ed, x, row, colour);
        if (++x == width) {
            x = 0;
            ++row;
        }
    }
};

// Writes count whole entries of 8-bit red, green, blue into the hardware
// palette from entry 0 on, each component shifted right by 2 to the DAC's 6
// bits; the entries after them keep what they held.
void write_hardware_palette(Editor& ed, const uint8_t* rgb, int count) {
    std::array<uint8_t, 768> dac{};
    ed.vga.read_palette(dac.data());
    for (int i = 0; i < 3 * count; ++i) {
        dac[i] = rgb[i] >> 2;
    }
    ed.vga.load_palette(dac.data());
}

uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The letter after the last '.' of the file's own name (a '.' in a directory
// of its path does not count), upper-cased; 0 when there is none.
char extension_letter(const std::string& name) {
    size_t start = name.find_last_of("/\\");
    start        = start == std::string::npos ? 0 : start + 1;
    size_t dot   = name.rfind('.');
    if (dot == std::string::npos || dot < start || dot + 1 >= name.size()) {
        return 0;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(name[dot + 1])));
}

bool contains_without_case(const std::string& text, std::string_view part) {
    auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

// The codes of a GIF image's data: its sub-blocks (a length byte and that
// many bytes, up to a zero length) joined end to end, read least significant
// bit first.
class GifCodeReader {
  public:
    explicit GifCodeReader(BlockReader& in) : in_(in) {}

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

  private:
    bool next_data_byte(uint8_t& byte) {
        while (left_in_block_ == 0) {
            uint8_t length;
            if (ended_ || !in_.next(length) || length == 0) {
                ended_ = true;
                return false;
            }
            left_in_block_ = length;
        }
        if (!in_.next(byte)) {
            ended_ = true;
            return false;
        }
        --left_in_block_;
        return true;
    }

    BlockReader& in_;
    uint32_t bits_     = 0;
    int bit_count_     = 0;
    int left_in_block_ = 0;
    bool ended_        = false;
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
void decode_lzw(GifCodeReader& codes, int root_bits, PixelCursor& cursor) {
    std::array<uint16_t, k_lzw_entries> prefix{};
    std::array<uint8_t, k_lzw_entries> suffix{};
    std::array<uint8_t, k_lzw_entries + 1> stack{};

    const int roots      = 1 << root_bits;
    const int clear_code = roots;
    const int end_code   = roots + 1;
    const int first_free = roots + 2;
    for (int i = 0; i < roots; ++i) {
        prefix[i] = static_cast<uint16_t>(i);
        suffix[i] = static_cast<uint8_t>(i);
    }
    int next  = first_free;
    int width = root_bits + 1;
    int limit = 2 * roots;

    while (!cursor.done()) {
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
        }
        // Every defined entry's prefix is a smaller code, so the walk ends
        // at a root within the table's size.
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
            cursor.emit(stack[--depth]);
        }
        if (next <= k_lzw_entries) {
            ++next;
        }
    }
}

// Skips sub-blocks up to and including the zero length byte.
bool skip_sub_blocks(BlockReader& in) {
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

bool run_reader(Editor& ed, std::string& name, char letter) {
    if (letter == 'G' && !contains_without_case(name, ".gif")) {
        name += ".gif";
    }
    // Pictures are only read, so they are opened read only: a write-protected
    // picture loads like any other.
    auto file = ed.fs.open(name, OpenMode::read);
    if (!file) {
        return false;
    }
    switch (letter) {
        case 'B':
            return read_bmp(ed, *file);
        case 'P':
            return read_pcx(ed, *file);
        default:
            return read_gif(ed, *file);
    }
}

} // namespace

bool read_bmp(Editor& ed, DosFile& file) {
    BlockReader in(file);
    // The file header (14 bytes) and the start of the information header;
    // its first field is the information header's length.
    std::array<uint8_t, 54> header{};
    if (!in.read(header.data(), 18)) {
        return false;
    }
    // OS/2 and early Windows files have the 26-byte header: a 12-byte core
    // header after the file header. Files that start 42 4D 5A 22 are taken
    // to have it whatever their header says.
    static constexpr uint8_t k_core_signature[4] = {0x42, 0x4D, 0x5A, 0x22};
    const bool core = std::memcmp(header.data(), k_core_signature, 4) == 0 ||
                      (le16(&header[14]) == 12 && le16(&header[16]) == 0);
    const size_t header_bytes = core ? 26 : 54;
    if (!in.read(header.data() + 18, header_bytes - 18)) {
        return false;
    }
    ed.import.picture_width  = 320;
    ed.import.picture_height = 200;

    // Core headers hold blue, green, red entries; information headers add a
    // reserved fourth byte to each.
    const int entry_bytes = core ? 3 : 4;
    std::array<uint8_t, 1024> stored{};
    if (!in.read(stored.data(), 256 * entry_bytes)) {
        return true;
    }
    std::array<uint8_t, 768> rgb{};
    for (int k = 0; k < 256; ++k) {
        rgb[3 * k]     = stored[entry_bytes * k + 2];
        rgb[3 * k + 1] = stored[entry_bytes * k + 1];
        rgb[3 * k + 2] = stored[entry_bytes * k];
    }
    write_hardware_palette(ed, rgb.data(), 256);

    // The bottom row is stored first.
    for (int i = 0; i < 200; ++i) {
        for (int x = 0; x < 320; ++x) {
            uint8_t colour;
            if (!in.next(colour)) {
                return true;
            }
            draw_surface_pixel(ed, x, 199 - i, colour);
        }
    }
    return true;
}

bool read_pcx(Editor& ed, DosFile& file) {
    BlockReader in(file);
    std::array<uint8_t, 128> header{};
    if (!in.read(header.data(), header.size())) {
        return false;
    }
    // The fields the published layout calls the horizontal and vertical
    // resolution; the tile capture stores the picture size there.
    ed.import.picture_width  = le16(&header[12]);
    ed.import.picture_height = le16(&header[14]);

    PixelCursor cursor{ed, ed.import.picture_width, ed.import.picture_height};
    // A byte with both top bits set is a run of (byte AND 0x3F) copies of
    // the next byte; runs carry on from one row into the next, and the last
    // one may spill past the last row.
    while (!cursor.done()) {
        uint8_t byte;
        if (!in.next(byte)) {
            return true;
        }
        if ((byte & 0xC0) == 0xC0) {
            uint8_t colour;
            if (!in.next(colour)) {
                return true;
            }
            for (int count = byte & 0x3F; count > 0; --count) {
                cursor.emit(colour);
            }
        } else {
            cursor.emit(byte);
        }
    }

    uint8_t marker;
    if (in.next(marker) && marker == 0x0C) {
        std::array<uint8_t, 768> rgb{};
        if (in.read(rgb.data(), rgb.size())) {
            write_hardware_palette(ed, rgb.data(), 256);
        }
    }
    return true;
}

bool read_gif(Editor& ed, DosFile& file) {
    BlockReader in(file);
    // Signature and version, then the logical screen descriptor: width,
    // height, packed flags, background colour, pixel aspect ratio.
    std::array<uint8_t, 13> screen{};
    if (!in.read(screen.data(), screen.size())) {
        return false;
    }
    if (std::memcmp(screen.data(), "GIF", 3) != 0 || screen[12] != 0) {
        return false;
    }
    // Colour tables hold 2 to the power (packed AND 7) + 1 entries of red,
    // green, blue.
    std::array<uint8_t, 768> table{};
    int table_entries = 0;
    if (screen[10] & 0x80) {
        table_entries = 2 << (screen[10] & 7);
        if (!in.read(table.data(), 3 * table_entries)) {
            return false;
        }
    }

    // Extensions (0x21, a label, sub-blocks) come before the image
    // descriptor (0x2C); anything else ends the file's pictures.
    for (;;) {
        uint8_t introducer;
        if (!in.next(introducer)) {
            return false;
        }
        if (introducer == 0x2C) {
            break;
        }
        if (introducer != 0x21 || !in.skip(1) || !skip_sub_blocks(in)) {
            return false;
        }
    }

    // Image descriptor: left, top, width, height, packed flags. The image is
    // drawn at the surface's top-left whatever its position, and its rows
    // in stored order even when the interlace bit (6) is set.
    std::array<uint8_t, 9> image{};
    if (!in.read(image.data(), image.size())) {
        return false;
    }
    if (image[8] & 0x80) {
        table_entries = 2 << (image[8] & 7);
        if (!in.read(table.data(), 3 * table_entries)) {
            return false;
        }
    }
    // The LZW minimum code size gives the number of root codes; its codes
    // begin one bit wider. Pixels are 8 bits, so more than 8 is refused.
    uint8_t root_bits;
    if (!in.next(root_bits) || root_bits < 1 || root_bits > 8) {
        return false;
    }

    ed.import.picture_width  = le16(&image[4]);
    ed.import.picture_height = le16(&image[6]);
    if (table_entries > 0) {
        write_hardware_palette(ed, table.data(), table_entries);
    }
    GifCodeReader codes(in);
    PixelCursor cursor{ed, ed.import.picture_width, ed.import.picture_height};
    decode_lzw(codes, root_bits, cursor);
    return true;
}

bool load_picture(Editor& ed, std::string& name) {
    // All four planes at once: the whole surface becomes colour 0.
    ed.vga.set_plane_mask(0x0F);
    ed.vga.fill(0, 0, Vga::k_plane_bytes);

    bool read   = false;
    char letter = extension_letter(name);
    if (letter == 'B' || letter == 'P' || letter == 'G') {
        read = run_reader(ed, name, letter);
    }
    ed.vga.set_plane_mask(0x0F);

    ed.vga.read_palette(ed.import.picture_palette.data());
    compute_colour_map(ed.palette.rgb.data(), ed.import.picture_palette.data(),
                       ed.import.colour_map.data());
    return read;
}

void compute_colour_map(const uint8_t* palette768, const uint8_t* picture_palette768,
                        uint8_t* map256) {
    // The mean difference in brightness per component, so that a picture
    // drawn lighter or darker than the palette still finds its colours.
    int32_t palette_sum = 0;
    int32_t picture_sum = 0;
    for (int i = 0; i < 768; ++i) {
        palette_sum += palette768[i];
        picture_sum += picture_palette768[i];
    }
    const int32_t offset = (palette_sum - picture_sum) / 768;

    for (int c = 0; c < 256; ++c) {
        const int32_t r       = picture_palette768[3 * c] + offset;
        const int32_t g       = picture_palette768[3 * c + 1] + offset;
        const int32_t b       = picture_palette768[3 * c + 2] + offset;
        int32_t best_distance = 65536;
        int best_index        = 0;
        for (int k = 0; k < 256; ++k) {
            const int32_t dr = r - palette768[3 * k];
            const int32_t dg = g - palette768[3 * k + 1];
            const int32_t db = b - palette768[3 * k + 2];
            const int32_t d  = 30 * dr * dr + 59 * dg * dg + 11 * db * db;
            if (d < best_distance) {
                best_distance = d;
                best_index    = k;
            }
        }
        map256[c] = static_cast<uint8_t>(best_index);
    }
    map256[255] = 255;
}

uint8_t surface_pixel(const Editor& ed, int x, int y) {
    uint32_t offset = static_cast<uint32_t>(x) + k_surface_columns * static_cast<uint32_t>(y);
    return ed.vga.plane(offset & 3)[offset >> 2];
}

} // namespace tessery
