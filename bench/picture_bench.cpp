// The picture decoders on the pictures that fill the whole surface, decoded
// from bytes in memory: the GIF decoder against giflib's DGifSlurp on the
// same bytes, and the BMP and PCX decoders against a plain copy of them; and
// a GIF claiming 65535 by 65535 pixels, which must cost no more than reading
// it.

#include "demo_pictures.h"
#include "formats/bmp.h"
#include "formats/gif.h"
#include "formats/pcx.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#if TESSERY_BENCH_GIFLIB
#include <gif_lib.h>
#endif

using namespace tessery;

namespace {

using bench::best_ns;
using bench::measure;
using bench::median_ns;

const std::vector<uint8_t>& noise_gif() {
    static const std::vector<uint8_t> file = demo::gif_file(demo::noise_picture(), "noise");
    return file;
}

const std::vector<uint8_t>& gradient_gif() {
    static const std::vector<uint8_t> file = demo::gif_file(demo::gradient_picture(), "gradient");
    return file;
}

// Little-endian 16-bit fields appended to a byte vector.
void put16(std::vector<uint8_t>& out, unsigned value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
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

// A decode that gives no whole picture measures nothing.
template <typename Decode>
bool decodes_whole(benchmark::State& state, const std::vector<uint8_t>& file, Decode decode) {
    const auto picture = decode(file);
    if (!picture || !picture->complete) {
        state.SkipWithError("the benchmark's picture does not decode whole");
        return false;
    }
    return true;
}

#if TESSERY_BENCH_GIFLIB
// giflib reading the file from memory: open, every image slurped into its
// saved images, closed.
struct MemoryInput {
    const std::vector<uint8_t>* bytes;
    size_t position = 0;
};

int read_memory(GifFileType* gif, GifByteType* out, int count) {
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    const size_t taken =
        std::min(static_cast<size_t>(count), input->bytes->size() - input->position);
    std::memcpy(out, input->bytes->data() + input->position, taken);
    input->position += taken;
    return static_cast<int>(taken);
}

bool giflib_decode(const std::vector<uint8_t>& file) {
    MemoryInput input{&file};
    int error        = 0;
    GifFileType* gif = DGifOpen(&input, read_memory, &error);
    if (gif == nullptr) {
        return false;
    }
    const bool slurped = DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1;
    benchmark::DoNotOptimize(gif->SavedImages);
    DGifCloseFile(gif, &error);
    return slurped;
}
#endif

void gif_beside_giflib(benchmark::State& state, const std::vector<uint8_t>& file) {
    auto decode = [](std::span<const uint8_t> bytes) { return decode_gif(bytes); };
    if (!decodes_whole(state, file, decode)) {
        return;
    }
#if TESSERY_BENCH_GIFLIB
    if (!giflib_decode(file)) {
        state.SkipWithError("giflib does not read the benchmark's picture");
        return;
    }
    const double baseline = median_ns([&] { giflib_decode(file); }, 21);
    measure(state, baseline, [&] { benchmark::DoNotOptimize(decode(file)); });
#else
    state.SkipWithError("giflib (libgif-dev) was not found when the benchmarks were built");
#endif
}

void bm_decode_gif_noise(benchmark::State& state) {
    bench::describe(state, "GIF decode, noise 1024 by 256", "giflib DGifSlurp, same bytes", 0.9);
    gif_beside_giflib(state, noise_gif());
}

void bm_decode_gif_gradient(benchmark::State& state) {
    bench::describe(state, "GIF decode, gradient 1024 by 256", "giflib DGifSlurp, same bytes", 0.9);
    gif_beside_giflib(state, gradient_gif());
}

template <typename Decode>
void decode_beside_copy(benchmark::State& state, const std::vector<uint8_t>& file, Decode decode) {
    if (!decodes_whole(state, file, decode)) {
        return;
    }
    std::vector<uint8_t> copy(file.size());
    const double baseline = best_ns(
        [&] {
            std::memcpy(copy.data(), file.data(), file.size());
            benchmark::DoNotOptimize(copy.data());
        },
        20);
    measure(state, baseline, [&] { benchmark::DoNotOptimize(decode(file)); });
}

void bm_decode_bmp(benchmark::State& state) {
    bench::describe(state, "BMP decode, 320 by 200", "copying the file's bytes");
    decode_beside_copy(state, demo::bmp_file(demo::valley_picture()),
                       [](std::span<const uint8_t> b) { return decode_bmp(b); });
}

void bm_decode_pcx(benchmark::State& state) {
    bench::describe(state, "PCX decode, noise 1024 by 256", "copying the file's bytes");
    decode_beside_copy(state, demo::pcx_file(demo::noise_picture()),
                       [](std::span<const uint8_t> b) { return decode_pcx(b); });
}

// Decoding stops drawing at the surface's last row: the work left is
// reading the codes, so this stays within a small multiple of the copy.
void bm_decode_huge_gif(benchmark::State& state) {
    bench::describe(state, "GIF decode, 65535 by 65535 claimed", "copying the file's bytes");
    decode_beside_copy(state, huge_gif_file(),
                       [](std::span<const uint8_t> b) { return decode_gif(b); });
}

} // namespace

BENCHMARK(bm_decode_gif_noise)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_decode_gif_gradient)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_decode_bmp)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_decode_pcx)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_decode_huge_gif)->Unit(benchmark::kMillisecond);
