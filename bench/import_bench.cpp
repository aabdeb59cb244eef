// The import paths on their largest inputs, each beside what the disk or
// memory can do in the same run: capturing the largest tile (1024 by 512,
// every pixel its own run of a colour from 0xC0, the longest file there is)
// against replacing a file of the same size, loading that capture back
// against reading its bytes, and listing a directory that holds far more
// pictures than the file list takes against the directory search alone. The
// counter `ratio` is the operation's time as a multiple of its baseline.
// The decoders on their own: the largest picture each format gives the
// surface, decoded from bytes in memory into a Picture, against a plain copy
// of the same bytes; and a GIF claiming 65535 by 65535 pixels, which must
// cost no more than reading it.

#include "formats/bmp.h"
#include "formats/gif.h"
#include "formats/pcx.h"
#include "import/file_list.h"
#include "import/picture.h"
#include "import/tile_capture.h"
#include "platform/headless_platform.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tessery;

namespace {

using bench::best_ns;
using bench::measure;

// A scratch directory and an editor at home in it, holding the largest tile
// in the worst case for the run-length encoder.
struct Scratch {
    std::string dir;
    HeadlessPlatform platform;
    std::unique_ptr<Editor> ed;

    Scratch() {
        char name[]     = "/tmp/tessery-bench-XXXXXX";
        dir             = mkdtemp(name);
        ed              = std::make_unique<Editor>(platform, dir);
        ed->edit.width  = 1024;
        ed->edit.height = 512;
        for (int y = 0; y < 512; ++y) {
            for (int x = 0; x < 1024; ++x) {
                ed->edit.at(x, y) = static_cast<uint8_t>(0xC0 + (x + y) % 2);
            }
        }
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
};

void bm_capture_largest_tile(benchmark::State& state) {
    Scratch s;
    const std::string path = s.dir + "/capt0000.pcx";
    const std::vector<uint8_t> same_size(128 + 2 * 1024 * 512 + 769, 0xC1);
    const double baseline = best_ns([&] {
        s.ed->fs.replace_file("capt0000.pcx", same_size);
        std::filesystem::remove(path);
    });
    measure(state, baseline, [&] {
        tile_capture(*s.ed);
        std::filesystem::remove(path);
    });
}

void bm_load_largest_capture(benchmark::State& state) {
    Scratch s;
    tile_capture(*s.ed);
    const double baseline =
        best_ns([&] { benchmark::DoNotOptimize(s.ed->fs.read_file("capt0000.pcx")); });
    measure(state, baseline, [&] {
        std::string name = "capt0000.pcx";
        load_picture(*s.ed, name);
    });
}

// 20,000 pictures: the list takes 256 and says so for the rest.
void bm_list_crowded_directory(benchmark::State& state) {
    Scratch s;
    for (int i = 0; i < 20000; ++i) {
        std::FILE* f = std::fopen((s.dir + "/f" + std::to_string(i) + ".pcx").c_str(), "wb");
        if (f != nullptr) {
            std::fclose(f);
        }
    }
    const double baseline = best_ns([&] { benchmark::DoNotOptimize(s.ed->fs.find("*.PCX", 0)); });
    measure(state, baseline, [&] {
        s.ed->import.file_list.clear();
        list_files(*s.ed, "*.PCX");
        sort_file_list(*s.ed);
    });
}

// Little-endian fields appended to a byte vector.
void put16(std::vector<uint8_t>& out, unsigned value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Colour of pixel (x, y) in the pictures below: short runs and many
// different neighbours, so that neither RLE nor LZW has it easy.
uint8_t picture_colour(int x, int y) {
    return static_cast<uint8_t>((x / 3 * 7 + y * 13 + (x * y >> 4)) & 0xFF);
}

// A 320 by 200 BMP with the 54-byte header.
std::vector<uint8_t> bmp_file() {
    std::vector<uint8_t> out = {'B', 'M'};
    put32(out, 54 + 1024 + 64000);
    put32(out, 0);
    put32(out, 54 + 1024);
    put32(out, 40);
    put32(out, 320);
    put32(out, 200);
    put16(out, 1);
    put16(out, 8);
    for (int i = 0; i < 6; ++i) {
        put32(out, 0);
    }
    for (int k = 0; k < 256; ++k) {
        out.insert(out.end(), {static_cast<uint8_t>(k), static_cast<uint8_t>(255 - k),
                               static_cast<uint8_t>(k * 3), 0});
    }
    for (int y = 199; y >= 0; --y) {
        for (int x = 0; x < 320; ++x) {
            out.push_back(picture_colour(x, y));
        }
    }
    return out;
}

// The whole surface, 1024 by 256, as a capture would encode it.
std::vector<uint8_t> pcx_file() {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 1024; ++x) {
            pixels.push_back(picture_colour(x, y));
        }
    }
    Rgb666Palette palette{};
    return encode_pcx(pixels, 1024, 256, 1024, palette);
}

// The whole surface, 1024 by 256, as a GIF with 8-bit roots, a clear code
// whenever the table fills.
std::vector<uint8_t> gif_file() {
    std::vector<uint8_t> codes;
    uint32_t bits = 0;
    int count     = 0;
    int width     = 9;
    auto put      = [&](int code) {
        bits |= static_cast<uint32_t>(code) << count;
        count += width;
        while (count >= 8) {
            codes.push_back(static_cast<uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    std::map<std::pair<int, int>, int> table;
    int next = 258;
    put(256);
    int prefix = picture_colour(0, 0);
    for (int i = 1; i < 1024 * 256; ++i) {
        const int pixel = picture_colour(i % 1024, i / 1024);
        auto it         = table.find({prefix, pixel});
        if (it != table.end()) {
            prefix = it->second;
            continue;
        }
        put(prefix);
        if (next < 4096) {
            table[{prefix, pixel}] = next++;
            if (next > (1 << width) && width < 12) {
                ++width;
            }
        } else {
            put(256);
            table.clear();
            next  = 258;
            width = 9;
        }
        prefix = pixel;
    }
    put(prefix);
    put(257);
    if (count > 0) {
        codes.push_back(static_cast<uint8_t>(bits));
    }

    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    put16(out, 1024);
    put16(out, 256);
    out.insert(out.end(), {0xF7, 0, 0});
    for (int k = 0; k < 256; ++k) {
        out.insert(out.end(), {static_cast<uint8_t>(k), static_cast<uint8_t>(k), 0});
    }
    out.push_back(0x2C);
    put16(out, 0);
    put16(out, 0);
    put16(out, 1024);
    put16(out, 256);
    out.insert(out.end(), {0, 8});
    for (size_t i = 0; i < codes.size(); i += 255) {
        const size_t n = std::min<size_t>(255, codes.size() - i);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), codes.begin() + static_cast<std::ptrdiff_t>(i),
                   codes.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    out.insert(out.end(), {0, 0x3B});
    return out;
}

// The most a GIF can claim, 65535 by 65535, in one colour, as the codes
// that cost a decoder most: after code 1 each code names the entry being
// completed, so strings grow by one pixel a code until the table is full,
// and from then on every code is the longest string, 3839 pixels. About
// 1.1 million 12-bit codes bring the picture's 4.3 billion pixels, all but
// the first 256 rows of 1024 beyond what the surface shows. A decoder that
// went on drawing every string would spend seconds on what it cannot show.
std::vector<uint8_t> huge_gif_file() {
    constexpr uint64_t k_side = 65535;
    std::vector<uint8_t> codes;
    uint64_t bits = 0;
    int count     = 0;
    int width     = 9;
    int limit     = 512;
    int next      = 258;
    // Codes are one bit wider from the code after the one that makes entry
    // 511, 1023 and 2047 (the entry a code makes is completed by the code
    // after it, so `next` counts one ahead of the entries made).
    auto put = [&](int code) {
        bits |= static_cast<uint64_t>(code) << count;
        count += width;
        while (count >= 8) {
            codes.push_back(static_cast<uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
        if (next == limit && width < 12) {
            limit *= 2;
            ++width;
        }
        if (code != 256 && next <= 4096) {
            ++next;
        }
    };
    put(256);
    put(1);
    uint64_t pixels = 1;
    uint64_t length = 1;
    while (pixels < k_side * k_side) {
        const int code = std::min(next - 1, 4095);
        length         = code == next - 1 ? length + 1 : length;
        put(code);
        pixels += length;
    }
    if (count > 0) {
        codes.push_back(static_cast<uint8_t>(bits));
    }

    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    put16(out, 65535);
    put16(out, 65535);
    out.insert(out.end(), {0xF7, 0, 0});
    for (int k = 0; k < 256; ++k) {
        out.insert(out.end(), {static_cast<uint8_t>(k), 0, static_cast<uint8_t>(255 - k)});
    }
    out.push_back(0x2C);
    put16(out, 0);
    put16(out, 0);
    put16(out, 65535);
    put16(out, 65535);
    out.insert(out.end(), {0, 8});
    for (size_t i = 0; i < codes.size(); i += 255) {
        const size_t n = std::min<size_t>(255, codes.size() - i);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), codes.begin() + static_cast<std::ptrdiff_t>(i),
                   codes.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    out.insert(out.end(), {0, 0x3B});
    return out;
}

template <typename Decode>
void decode_beside_copy(benchmark::State& state, const std::vector<uint8_t>& file, Decode decode) {
    if (!decode(file) || !decode(file)->complete) {
        state.SkipWithError("the benchmark's picture does not decode whole");
        return;
    }
    std::vector<uint8_t> copy(file.size());
    const double baseline = best_ns([&] {
        std::memcpy(copy.data(), file.data(), file.size());
        benchmark::DoNotOptimize(copy.data());
    });
    measure(state, baseline, [&] { benchmark::DoNotOptimize(decode(file)); });
}

void bm_decode_bmp(benchmark::State& state) {
    decode_beside_copy(state, bmp_file(), [](std::span<const uint8_t> b) { return decode_bmp(b); });
}
void bm_decode_pcx(benchmark::State& state) {
    decode_beside_copy(state, pcx_file(), [](std::span<const uint8_t> b) { return decode_pcx(b); });
}
void bm_decode_gif(benchmark::State& state) {
    decode_beside_copy(state, gif_file(), [](std::span<const uint8_t> b) { return decode_gif(b); });
}
// Decoding stops drawing at the surface's last row: the work left is
// reading the codes, so this stays within a small multiple of the copy.
void bm_decode_huge_gif(benchmark::State& state) {
    decode_beside_copy(state, huge_gif_file(),
                       [](std::span<const uint8_t> b) { return decode_gif(b); });
}

} // namespace

BENCHMARK(bm_decode_bmp)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_decode_pcx)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_decode_gif)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_decode_huge_gif)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_capture_largest_tile)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_load_largest_capture)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_list_crowded_directory)->Unit(benchmark::kMillisecond);
