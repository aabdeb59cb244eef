/*
 * Digests tiles to tell whether a history still fits, and rekeys histories when tiles change
 * numbers. Rekeying moves whole map nodes, so steps are not copied and the byte total stays the
 * same.
 */
#include "model/undo_history.h"

#include "model/edit_buffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tessery {

uint64_t grid_digest(const uint8_t* grid, int width, int height, uint32_t attribute) {
    constexpr uint64_t k_multiplier = 0x9E3779B97F4A7C15u;
    uint64_t h                      = 0x243F6A8885A308D3u;
    auto mix                        = [&](uint64_t v) {
        h ^= v;
        h *= k_multiplier;
        h ^= h >> 29;
    };
    mix(static_cast<uint64_t>(static_cast<uint32_t>(width)) << 32 | static_cast<uint32_t>(height));
    mix(attribute);
    // Returns before the grid is read, so an empty tile may pass a null one.
    if (width <= 0 || height <= 0) {
        return h;
    }
    width  = std::min(width, k_edit_columns);
    height = std::min(height, k_edit_rows);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = grid + static_cast<size_t>(k_edit_columns) * static_cast<size_t>(y);
        int x              = 0;
        for (; x + 8 <= width; x += 8) {
            uint64_t word;
            std::memcpy(&word, row + x, sizeof word);
            mix(word);
        }
        // The last 0 to 7 bytes, padded with zeros: a width of 13 mixes one word, then 5 bytes.
        uint64_t tail = 0;
        std::memcpy(&tail, row + x, static_cast<size_t>(width - x));
        mix(tail);
    }
    return h;
}


void follow_cleared_attribute(UndoHistories& undo, int tile, uint32_t attribute) {
    const auto it = undo.tiles.find(tile);
    if (it != undo.tiles.end() && it->second.digest == grid_digest(nullptr, 0, 0, attribute)) {
        it->second.digest = grid_digest(nullptr, 0, 0, 0);
    }
}

namespace {

void drop_history(UndoHistories& undo, int tile) {
    const auto it = undo.tiles.find(tile);
    if (it == undo.tiles.end()) {
        return;
    }
    // The total must go down while the steps still exist to be measured.
    for (const UndoStep& step : it->second.steps) {
        undo.bytes -= step.bytes();
    }
    undo.tiles.erase(it);
}

} // namespace

void swap_histories(UndoHistories& undo, int a, int b) {
    // Both come out before either goes back, because inserting under a taken key would lose the
    // node.
    auto at_a = undo.tiles.extract(a);
    auto at_b = undo.tiles.extract(b);
    if (at_a) {
        at_a.key() = b;
        undo.tiles.insert(std::move(at_a));
    }
    if (at_b) {
        at_b.key() = a;
        undo.tiles.insert(std::move(at_b));
    }
}

void shift_histories(UndoHistories& undo, int first, int last, int by) {
    // With first 3, last 5 and by 1, history 6 is dropped and 3 to 5 become 4 to 6.
    drop_history(undo, by > 0 ? last + 1 : first - 1);
    std::vector<decltype(undo.tiles)::node_type> moving;
    for (auto it = undo.tiles.lower_bound(first); it != undo.tiles.end() && it->first <= last;) {
        // The iterator steps on before its node is taken out; reinsertion waits until the whole
        // range is out, so no new key is still taken.
        moving.push_back(undo.tiles.extract(it++));
    }
    for (auto& node : moving) {
        node.key() += by;
        undo.tiles.insert(std::move(node));
    }
}

} // namespace tessery

