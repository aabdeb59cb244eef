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

    // The bytes not yet taken.
    std::span<const uint8_t> rest() const { return bytes_.subspan(position_); }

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
// picture when the decoder calls finish().
//
// The picture's pixels are allocated for all 256 rows of the surface from
// the start, so that a spilling run needs no reallocation and finish() only
// trims them. A picture no wider than the surface is one run of memory in
// stream order: pixel n of the stream is pixels[n], up to the end of the
// surface's rows, and runs and strings are filled or copied there whole. A
// wider one is cut into rows, its columns from 1024 on dropped.
class PictureCanvas {
  public:
    PictureCanvas(Picture& picture, int32_t width, int32_t height)
        : picture_(picture), width_(width),
          total_(width > 0 && height > 0 ? static_cast<uint64_t>(width) * height : 0) {
        picture.width        = width;
        picture.height       = height;
        picture.shown_width  = std::clamp(width, 0, k_surface_columns);
        picture.shown_height = picture.shown_width == 0 ? 0 : std::clamp(height, 0, k_surface_rows);
        picture.pixels.assign(static_cast<size_t>(picture.shown_width) * k_surface_rows, 0);
        pixels_ = picture.pixels.data();
        linear_ = width_ == picture.shown_width;
        end_    = linear_ ? static_cast<uint64_t>(picture.shown_width) * k_surface_rows : 0;
    }

    // A picture of no width has no pixels at all, however many rows it
    // claims.
    bool done() const { return position_ >= total_; }

    // Once the rows the surface has are behind, no later pixel can be drawn:
    // the decoder need only count the rest.
    bool past_surface() const { return linear_ ? position_ >= end_ : row_ >= k_surface_rows; }

    void emit(uint8_t colour) {
        if (linear_) {
            if (position_ < end_) {
                pixels_[position_] = colour;
            }
            ++position_;
            return;
        }
        emit_cut(&colour, 1, false);
    }

    void emit_run(uint8_t colour, int count) {
        if (linear_) {
            if (position_ < end_) {
                std::memset(pixels_ + position_, colour,
                            static_cast<size_t>(std::min<uint64_t>(count, end_ - position_)));
            }
            position_ += static_cast<uint64_t>(count);
            return;
        }
        emit_cut(&colour, count, true);
    }

    // count pixels taken one after another from `string`.
    void emit_string(const uint8_t* string, int count) {
        if (linear_) {
            if (position_ < end_) {
                std::memcpy(pixels_ + position_, string,
                            static_cast<size_t>(std::min<uint64_t>(count, end_ - position_)));
            }
            position_ += static_cast<uint64_t>(count);
            return;
        }
        emit_cut(string, count, false);
    }

    // Where count pixels can be written straight into the picture, one after
    // another, when they all land in it side by side; the canvas then moves
    // past them. Null (and nothing moved) otherwise.
    uint8_t* place(int count) {
        uint8_t* at = nullptr;
        if (linear_) {
            if (position_ + static_cast<uint64_t>(count) <= end_) {
                at = pixels_ + position_;
            }
        } else if (row_ < k_surface_rows && x_ + count <= k_surface_columns) {
            at = pixels_ + static_cast<size_t>(row_) * k_surface_columns + x_;
            x_ += count;
        }
        if (at != nullptr) {
            position_ += static_cast<uint64_t>(count);
        }
        return at;
    }

    // Whether the next count pixels all fall right of the surface's last
    // column, within one row of a picture wider than the surface; the canvas
    // then moves past them, which needs none of their values.
    bool pass_unseen(int count) {
        if (linear_ || row_ >= k_surface_rows || x_ < k_surface_columns ||
            static_cast<int64_t>(x_) + count > width_) {
            return false;
        }
        x_ += count;
        position_ += static_cast<uint64_t>(count);
        if (x_ == width_) {
            x_ = 0;
            ++row_;
        }
        return true;
    }

    // count pixels that would fall below the surface's last row.
    void skip(uint64_t count) { position_ += count; }

    // The picture's pixels still to come.
    uint64_t left() const { return position_ < total_ ? total_ - position_ : 0; }

    // How many pixels from here on land in the picture side by side before
    // the surface's rows or the picture's pixels end (0 for a picture wider
    // than the surface), and where they go. A decoder may write up to that
    // many at here() and then move the canvas past the ones it wrote.
    uint64_t room() const {
        return linear_ && position_ < std::min(end_, total_) ? std::min(end_, total_) - position_
                                                             : 0;
    }
    uint8_t* here() const { return pixels_ + position_; }
    void advance(uint64_t count) { position_ += count; }

    // The rows that pixels reached, beyond the picture's height, join its
    // shown part.
    void finish() {
        const int shown_width = picture_.shown_width;
        if (shown_width > 0) {
            int rows = 0;
            if (linear_) {
                const uint64_t drawn = std::min(position_, end_);
                rows = static_cast<int>((drawn + static_cast<uint64_t>(shown_width) - 1) /
                                        static_cast<uint64_t>(shown_width));
            } else {
                rows = row_ >= k_surface_rows ? k_surface_rows : row_ + (x_ > 0 ? 1 : 0);
            }
            picture_.shown_height = std::max(picture_.shown_height, rows);
        }
        picture_.pixels.resize(static_cast<size_t>(shown_width) *
                               static_cast<size_t>(picture_.shown_height));
    }

  private:
    // The rows of a picture wider than the surface: each piece of the
    // pixels up to the end of a row, its part left of column 1024 drawn.
    void emit_cut(const uint8_t* from, int count, bool run) {
        while (count > 0 && row_ < k_surface_rows) {
            const int piece = static_cast<int>(std::min<int64_t>(count, width_ - x_));
            if (x_ < k_surface_columns) {
                uint8_t* to    = pixels_ + static_cast<size_t>(row_) * k_surface_columns + x_;
                const size_t n = static_cast<size_t>(std::min(piece, k_surface_columns - x_));
                if (run) {
                    std::memset(to, *from, n);
                } else {
                    std::memcpy(to, from, n);
                }
            }
            if (!run) {
                from += piece;
            }
            count -= piece;
            position_ += static_cast<uint64_t>(piece);
            x_ += piece;
            if (x_ == width_) {
                x_ = 0;
                ++row_;
            }
        }
        position_ += static_cast<uint64_t>(count);
    }

    Picture& picture_;
    uint8_t* pixels_;
    int32_t width_;
    uint64_t total_;
    uint64_t position_ = 0;
    // For a picture no wider than the surface: the end of the surface's rows
    // in stream order.
    bool linear_  = true;
    uint64_t end_ = 0;
    // For a wider one: the column and row of the next pixel.
    int32_t x_   = 0;
    int32_t row_ = 0;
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
