// Feeds arbitrary bytes to the capture list codec as capfil.txt: every
// record read, a lookup, and the sorted update of a record whose tile,
// rectangle and path come from the input's first bytes. The update must
// leave the new record readable in the list, and doing it twice must give
// what doing it once gave. Then the list after two tiles taken from the
// input swapped: swapping them back and again must give the records of the
// first swap's list again (in an order of their own where a hand-written
// line's number starts with a blank).

#include "formats/capture_list.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <tuple>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> list(data, size);
    const auto records = tessery::read_capture_records(list);

    // The record to insert: a tile from 0 to 6143 and a path of up to 16
    // bytes, both taken from the input, so that the update meets the tiles
    // and the bytes the list itself holds. A zero byte cannot be in a path.
    tessery::CaptureRecord record;
    record.tile = size >= 2 ? (data[0] | data[1] << 8) % 6144 : 0;
    for (size_t i = 2; i < size && i < 18; ++i) {
        if (data[i] != 0) {
            record.path += static_cast<char>(data[i]);
        }
    }
    record.left   = size >= 19 ? static_cast<int8_t>(data[18]) * 1000 : -7;
    record.top    = 3;
    record.width  = size >= 20 ? data[19] : 0;
    record.height = 0;

    tessery::find_capture_record(list, record.tile);
    for (const auto& r : records) {
        tessery::split_capture_path(r.path);
    }

    const std::vector<uint8_t> once = tessery::update_capture_list(list, record);
    const auto after                = tessery::read_capture_records(once);
    if (std::find(after.begin(), after.end(), record) == after.end()) {
        std::abort();
    }
    if (tessery::update_capture_list(once, record) != once) {
        std::abort();
    }

    const int32_t a   = record.tile;
    const int32_t b   = size >= 22 ? (data[20] | data[21] << 8) % 6144 : 1;
    const auto swap   = [a, b](int32_t t) { return t == a ? b : t == b ? a : t; };
    const auto there  = tessery::renumber_capture_list(list, swap);
    const auto back   = tessery::renumber_capture_list(there, swap);
    const auto sorted = [](std::vector<tessery::CaptureRecord> r) {
        std::sort(r.begin(), r.end(), [](const auto& x, const auto& y) {
            return std::tie(x.tile, x.path, x.left, x.top, x.width, x.height) <
                   std::tie(y.tile, y.path, y.left, y.top, y.width, y.height);
        });
        return r;
    };
    if (sorted(tessery::read_capture_records(tessery::renumber_capture_list(back, swap))) !=
        sorted(tessery::read_capture_records(there))) {
        std::abort();
    }
    return 0;
}
