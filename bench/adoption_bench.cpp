// Adopting a picture's palette converts every tile of every archive: eight
// archives of 30 tiles of 1024 by 512, some 120 MiB, against reading and
// replacing the same files with the same bytes.

#include "archive/tile_archive.h"
#include "import/palette_adoption.h"
#include "platform/headless_platform.h"

#include "bench_support.h"
#include "largest_archives.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace tessery;

namespace {

using bench::archive_name;
using bench::k_archives;

void bm_palette_adoption(benchmark::State& state) {
    bench::describe(state, "palette adoption, 8 archives of 30 tiles of 1024 by 512",
                    "reading and replacing the files", 0);
    const bench::ScratchDirectory scratch;
    const std::string& dir = scratch.path();
    HeadlessPlatform platform;
    auto ed = std::make_unique<Editor>(platform, dir);

    Editor& e = *ed;
    if (!bench::open_largest_tile_archives(e, dir)) {
        state.SkipWithError("no tile pool");
        return;
    }

    // Two palettes taken in turn, each the other's colours shifted by one
    // entry, so that every adoption maps every pixel anew.
    std::array<std::array<uint8_t, 768>, 2> palettes{};
    for (int k = 0; k < 256; ++k) {
        for (int c = 0; c < 3; ++c) {
            palettes[0][3 * k + c]               = static_cast<uint8_t>((k * (c + 1)) % 64);
            palettes[1][3 * ((k + 1) % 256) + c] = palettes[0][3 * k + c];
        }
    }
    e.palette.rgb = palettes[0];
    int turn      = 1;

    bench::measure_beside(
        state,
        [&] {
            for (int a = 0; a < k_archives; ++a) {
                const auto bytes = e.fs.read_file(archive_name(a));
                e.fs.replace_file(archive_name(a), *bytes);
            }
        },
        [&] {
            e.import.picture_palette = palettes[turn];
            turn                     = 1 - turn;
            if (!adopt_picture_palette(e).adopted) {
                state.SkipWithError("the palette was not adopted");
            }
        });
}

} // namespace

BENCHMARK(bm_palette_adoption)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
