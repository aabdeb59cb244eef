#pragma once

// A block of memory that starts zeroed. It comes from calloc, which takes a
// block as large as the tile pool straight from the system as fresh pages:
// those read as zero and cost no memory until they are first written, so
// that a pool of 16 MB holding a small archive uses little more than the
// archive. Given back with free.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace tessery {

struct FreeMemory {
    void operator()(uint8_t* block) const noexcept { std::free(block); }
};

using MemoryBlock = std::unique_ptr<uint8_t[], FreeMemory>;

// Null when the memory cannot be had.
inline MemoryBlock allocate_zeroed(size_t size_bytes) {
    return MemoryBlock(static_cast<uint8_t*>(std::calloc(size_bytes == 0 ? 1 : size_bytes, 1)));
}

} // namespace tessery
