#pragma once

// What the three picture decoders share: the file's bytes taken in order,
// and the canvas that places decoded pixels row by row into a Picture.

#include "formats/picture.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace tessery::picture_decoding {

// The bytes of a file taken one after another; the end of the file is the
// end of the bytes, and no decoder goes on past it.
class ByteReader {
  public:
    explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool next(uint8_t& byte) {
        if (position_ == bytes_.size()) {
            return false;
        }
        byte = bytes_[position_++];
        return true;
    }

    // All count bytes, or false when the file ends first.
    bool read(uint8_t* out, size_t count) {
        if (bytes_.size() - position_ < count) {
            position_ = bytes_.size();
            return false;
        }
        std::memcpy(out, bytes_.data() + position_, count);
        position_ += count;
        return true;
    }

    bool skip(size_t count) {
        if (bytes_.size() - position_ < count) {
            position_ = bytes_.size();
            return false;
        }
        position_ += count;
        return true;
    }

  private:
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
};

inline uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Where the next decoded pixel of a PCX or GIF picture goes: rows of exactly
// the picture's width, left to right, top to bottom. Pixels off the surface
// are counted but not kept. The decoder decides when to stop (done() is
// asked only between runs or strings), so the last run may spill past the
// last row; the rows it reaches that the surface has are added to the
// picture.
class PictureCanvas {
  public:
    PictureCanvas(Picture& picture, int32_t width, int32_t height)
        : picture_(picture), width_(width),
          total_(width > 0 && height > 0 ? static_cast<uint64_t>(width) * height : 0) {
        picture.width        = width;
        picture.height       = height;
        picture.shown_width  = std::clamp(width, 0, k_surface_columns);
        picture.shown_height = picture.shown_width == 0 ? 0 : std::clamp(height, 0, k_surface_rows);
        picture.pixels.assign(static_cast<size_t>(picture.shown_width) *
                                  static_cast<size_t>(picture.shown_height),
                              0);
    }

    // A picture of no width has no pixels at all, however many rows it
    // claims.
    bool done() const { return position_ >= total_; }

    // Once the rows the surface has are behind, no later pixel can be drawn:
    // the decoder need only count the rest.
    bool past_surface() const { return row_ >= k_surface_rows; }

    void emit(uint8_t colour) {
        if (row_ < k_surface_rows) {
            if (x_ < picture_.shown_width) {
                put(colour);
            }
            if (++x_ == width_) {
                x_ = 0;
                ++row_;
            }
        }
        ++position_;
    }

    void emit_run(uint8_t colour, int count) {
        if (past_surface()) {
            position_ += static_cast<uint64_t>(count);
            return;
        }
        for (; count > 0; --count) {
            emit(colour);
        }
    }

    // count pixels that would fall below the surface's last row.
    void skip(int count) { position_ += static_cast<uint64_t>(count); }

  private:
    void put(uint8_t colour) {
        if (row_ >= picture_.shown_height) {
            picture_.shown_height = row_ + 1;
            picture_.pixels.resize(static_cast<size_t>(picture_.shown_width) *
                                   static_cast<size_t>(picture_.shown_height));
        }
        picture_.pixels[static_cast<size_t>(x_) + static_cast<size_t>(picture_.shown_width) *
                                                      static_cast<size_t>(row_)] = colour;
    }

    Picture& picture_;
    int32_t width_;
    uint64_t total_;
    uint64_t position_ = 0;
    int32_t x_         = 0;
    int32_t row_       = 0;
};

// Entries 0 to count - 1 of 8-bit red, green, blue into the picture's
// palette, each component shifted right by 2 to the DAC's 6 bits.
inline void take_palette(Picture& picture, const uint8_t* rgb, int count) {
    for (int k = 0; k < count; ++k) {
        picture.palette[k] =
            Rgb666{static_cast<uint8_t>(rgb[3 * k] >> 2), static_cast<uint8_t>(rgb[3 * k + 1] >> 2),
                   static_cast<uint8_t>(rgb[3 * k + 2] >> 2)};
    }
    picture.defined_entries = count;
}

} // namespace tessery::picture_decoding
