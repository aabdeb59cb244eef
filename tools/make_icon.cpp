// make-icon DIR: draws the program's icon, a small mosaic of bevelled tiles
// with the editor's one-pixel cursor on the middle one, and writes it as
// DIR/hicolor/NxN/apps/tessery.png for the sizes desktops look for. The
// icon is drawn on a 16 by 16 grid and enlarged by whole numbers, so it
// stays pixel art at every size, as the editor's own pictures do.

#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Rgba {
    uint8_t r, g, b, a;
};

constexpr int k_grid = 16;
// Three rows of three tiles of 4 by 4 pixels, with a pixel of grout around
// and between them.
constexpr int k_tile = 4;

constexpr Rgba k_clear{0, 0, 0, 0};
constexpr Rgba k_grout{28, 28, 36, 255};
constexpr Rgba k_cursor{255, 255, 255, 255};

// The tiles' colours, left to right and top to bottom: the hues of the
// palette strip's ramps.
constexpr std::array<Rgba, 9> k_tiles = {{
    {214, 64, 52, 255},
    {232, 148, 40, 255},
    {236, 212, 72, 255},
    {84, 176, 72, 255},
    {56, 96, 200, 255},
    {48, 168, 176, 255},
    {136, 72, 184, 255},
    {200, 80, 152, 255},
    {150, 150, 160, 255},
}};

Rgba shade(Rgba c, int step) {
    auto move = [step](uint8_t v) {
        const int moved = v + step * 40;
        return static_cast<uint8_t>(moved < 0 ? 0 : moved > 255 ? 255 : moved);
    };
    return {move(c.r), move(c.g), move(c.b), c.a};
}

std::array<Rgba, k_grid * k_grid> draw_grid() {
    std::array<Rgba, k_grid * k_grid> grid;
    grid.fill(k_grout);
    // The corners are cut, so the mosaic reads as a rounded slab.
    for (int corner : {0, k_grid - 1, k_grid * (k_grid - 1), k_grid * k_grid - 1}) {
        grid[corner] = k_clear;
    }
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const Rgba colour = k_tiles[row * 3 + column];
            const int left    = 1 + column * (k_tile + 1);
            const int top     = 1 + row * (k_tile + 1);
            for (int y = 0; y < k_tile; ++y) {
                for (int x = 0; x < k_tile; ++x) {
                    // Light from the top left: a bevel of one pixel.
                    int step = 0;
                    if (x == 0 || y == 0) {
                        step = 1;
                    } else if (x == k_tile - 1 || y == k_tile - 1) {
                        step = -1;
                    }
                    grid[(top + y) * k_grid + left + x] = shade(colour, step);
                }
            }
        }
    }
    // The cursor: one white pixel on the middle tile.
    grid[(1 + k_tile + 1 + 1) * k_grid + 1 + k_tile + 1 + 2] = k_cursor;
    return grid;
}

bool write_png(const fs::path& path, int size, const std::array<Rgba, k_grid * k_grid>& grid) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info  = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(static_cast<size_t>(size) * 4);
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int scale = size / k_grid;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Rgba c = grid[(y / scale) * k_grid + x / scale];
            png_byte* p  = &row[static_cast<size_t>(x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-icon DIR\n");
        return 2;
    }
    const auto grid = draw_grid();
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const fs::path folder  = fs::path(argv[1]) / "hicolor" / name / "apps";
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec || !write_png(folder / "tessery.png", size, grid)) {
            std::fprintf(stderr, "make-icon: cannot write %s\n", (folder / "tessery.png").c_str());
            return 1;
        }
    }
    return 0;
}
