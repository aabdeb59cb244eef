#pragma once

// The edit buffer: the tile being edited, 1024 columns by 512 rows, one
// byte per pixel, 255 transparent.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessery {

constexpr int k_edit_columns      = 1024;
constexpr int k_edit_rows         = 512;
constexpr int k_edit_buffer_bytes = k_edit_columns * k_edit_rows;
constexpr int k_tile_memory_bytes = 524288;
constexpr uint8_t k_transparent   = 255;

enum class EditState : uint8_t { clean = 0, edited = 1, grabbed = 2 };

struct EditBuffer {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(k_edit_buffer_bytes, k_transparent);
    int width                   = 0;
    int height                  = 0;
    EditState state             = EditState::clean;

    // An empty tile (0 by 0, 0 by 5 or 5 by 0) has no pixel at all.
    bool empty() const { return width <= 0 || height <= 0; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    uint8_t& at(int x, int y) {
        return pixels[static_cast<size_t>(x) + k_edit_columns * static_cast<size_t>(y)];
    }
};

} // namespace tessery
