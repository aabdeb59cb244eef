// Bytes through a table: the pair table for long stretches gives what the
// table gives byte by byte, whatever the length, the alignment, and whether
// the bytes are mapped in place.

#include "model/byte_map.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace {

TEST(ByteMap, EveryLengthAndAlignmentMapsAsTheTableByteByByte) {
    std::mt19937 engine(5);
    std::array<uint8_t, 256> table{};
    for (uint8_t& entry : table) {
        entry = static_cast<uint8_t>(engine());
    }
    const size_t lengths[] = {0, 1, 7, 8, 65535, 65536, 65536 + 7, 200001};
    for (size_t length : lengths) {
        for (size_t offset : {0, 1, 3}) {
            std::vector<uint8_t> bytes(length + offset);
            for (uint8_t& b : bytes) {
                b = static_cast<uint8_t>(engine());
            }
            std::vector<uint8_t> expected(bytes);
            for (size_t i = offset; i < expected.size(); ++i) {
                expected[i] = table[expected[i]];
            }
            SCOPED_TRACE(testing::Message() << "length " << length << ", offset " << offset);

            tessery::ByteMap map(table);
            std::vector<uint8_t> out(bytes.size(), 0xEE);
            std::copy(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(offset), out.begin());
            map.apply({bytes.data() + offset, length}, out.data() + offset);
            EXPECT_TRUE(out == expected);

            map.apply_in_place({bytes.data() + offset, length});
            EXPECT_TRUE(bytes == expected);
        }
    }
}

} // namespace
