/*
 * Builds file content in one growing byte vector, low byte first whatever the machine's own order.
 * The appending calls return the writer, so fields can be chained in file order, while callers
 * also read the vector's size as the current offset.
 */
#pragma once

// Little-endian byte building for the demo art files.

#include <cstdint>
#include <string_view>
#include <vector>

namespace tessery::demo {

struct ByteWriter {
    std::vector<uint8_t> data;

    ByteWriter& u8(uint8_t v) {
        data.push_back(v);
        return *this;
    }
    ByteWriter& u16(uint16_t v) {
        data.push_back(static_cast<uint8_t>(v));
        data.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    // The cast keeps the bit pattern: -2 becomes 0xFFFE and is written as FE FF.
    ByteWriter& i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }
    ByteWriter& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            data.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
        return *this;
    }
    ByteWriter& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    ByteWriter& append(const std::vector<uint8_t>& more) {
        data.insert(data.end(), more.begin(), more.end());
        return *this;
    }
    ByteWriter& repeat(uint8_t v, size_t count) {
        data.insert(data.end(), count, v);
        return *this;
    }
    ByteWriter& text(std::string_view s) {
        data.insert(data.end(), s.begin(), s.end());
        return *this;
    }
    // Overwrites a 16-bit value already written.
    void put_u16_at(size_t offset, uint16_t v) {
        // Both bytes must exist already, so offset + 1 has to be below data.size(); nothing is
        // appended here.
        data[offset]     = static_cast<uint8_t>(v);
        data[offset + 1] = static_cast<uint8_t>(v >> 8);
    }
};

} // namespace tessery::demo
