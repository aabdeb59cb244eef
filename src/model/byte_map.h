#pragma once

// Bytes put through a table of 256 entries, as palette adoption converts
// every pixel of the art. A byte at a time the table lookups are the whole
// cost, so the bytes go two at a time through a table of every pair (128
// KiB, which sits in the processor's second-level cache); building it costs
// the time of mapping some 64 KiB, so short stretches go a byte at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace tessery {

class ByteMap {
  public:
    explicit ByteMap(const std::array<uint8_t, 256>& map) : single_(map) {}

    // out[i] = map[in[i]] for every byte of `in`; `out` may be `in` itself.
    void apply(std::span<const uint8_t> in, uint8_t* out) {
        size_t i = 0;
        if (in.size() >= k_pairs_worth) {
            build_pairs();
            for (; i + 8 <= in.size(); i += 8) {
                uint16_t pair[4];
                std::memcpy(pair, in.data() + i, 8);
                for (uint16_t& p : pair) {
                    p = pairs_[p];
                }
                std::memcpy(out + i, pair, 8);
            }
        }
        for (; i < in.size(); ++i) {
            out[i] = single_[in[i]];
        }
    }

    void apply_in_place(std::span<uint8_t> bytes) { apply(bytes, bytes.data()); }

  private:
    static constexpr size_t k_pairs_worth = size_t{1} << 16;

    // Entry p is the two bytes of p, each mapped, in memory order, so that
    // the order of bytes in a 16-bit word does not matter.
    void build_pairs() {
        if (!pairs_.empty()) {
            return;
        }
        pairs_.resize(size_t{1} << 16);
        for (size_t p = 0; p < pairs_.size(); ++p) {
            const auto word = static_cast<uint16_t>(p);
            uint8_t bytes[2];
            std::memcpy(bytes, &word, 2);
            bytes[0] = single_[bytes[0]];
            bytes[1] = single_[bytes[1]];
            std::memcpy(&pairs_[p], bytes, 2);
        }
    }

    std::array<uint8_t, 256> single_;
    std::vector<uint16_t> pairs_;
};

} // namespace tessery
