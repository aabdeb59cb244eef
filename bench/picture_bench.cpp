// The picture decoders on the pictures that fill the whole surface, decoded
// from bytes in memory: the GIF decoder against giflib's DGifSlurp on the
// same bytes, and the BMP and PCX decoders against a plain copy of them.

#include "demo_pictures.h"
#include "formats/bmp.h"
#include "formats/gif.h"
#include "formats/pcx.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK(bm_decode_gif_noise)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_decode_gif_gradient)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_decode_bmp)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_decode_pcx)->Unit(benchmark::kMicrosecond);
