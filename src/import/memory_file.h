#pragma once

// A read-only file held in memory, for feeding the picture readers bytes that
// do not come from the disk (the fuzz harnesses, and tests of short reads).

#include "platform/dosfs.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace tessery {

class MemoryFile : public DosFile {
  public:
    explicit MemoryFile(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    size_t read(void* buffer, size_t count) override {
        size_t n = std::min(count, bytes_.size() - position_);
        if (n > 0) {
            std::memcpy(buffer, bytes_.data() + position_, n);
        }
        position_ += n;
        return n;
    }
    size_t write(const void*, size_t) override { return 0; }
    int64_t seek(int64_t offset, SeekFrom from) override {
        int64_t base   = from == SeekFrom::start     ? 0
                         : from == SeekFrom::current ? static_cast<int64_t>(position_)
                                                     : size();
        int64_t target = base + offset;
        if (target < 0 || target > size()) {
            return -1;
        }
        position_ = static_cast<size_t>(target);
        return target;
    }
    int64_t tell() const override { return static_cast<int64_t>(position_); }
    bool eof() const override { return position_ >= bytes_.size(); }
    int64_t size() const override { return static_cast<int64_t>(bytes_.size()); }

  private:
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
};

} // namespace tessery
