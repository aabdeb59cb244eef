// Channel 0 of the interval timer: the divisor written through ports 0x43 and
// 0x40 sets the rate at which timer interrupts are counted.

#include "platform/interval_timer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace {

using tessery::IntervalTimer;

constexpr uint64_t k_second = IntervalTimer::k_input_hz;

struct Write {
    uint64_t at; // input clock cycles since the start
    uint16_t port;
    uint8_t value;
};

TEST(IntervalTimer, InterruptsAtTheRateEachDivisorGave) {
    struct Case {
        std::string_view what;
        std::vector<Write> writes;
        uint64_t now;
        uint64_t ticks;
        uint32_t divisor;
    };
    const Case cases[] = {
        // 1,193,182 / 65536 = 18.2 a second, as the BIOS leaves it.
        {"as the BIOS leaves it", {}, 100 * k_second, 1820, 65536},
        {"the preview's divisor",
         {{0, 0x43, 0x36}, {0, 0x40, 0xD6}, {0, 0x40, 0x26}},
         10 * k_second,
         1200,
         9942},
        // 18 ticks before, then 9942 counts from the moment the high byte came.
        {"programmed after a second",
         {{0, 0x43, 0x36}, {k_second / 2, 0x40, 0xD6}, {k_second, 0x40, 0x26}},
         k_second + 9942 * 5 + 9941,
         18 + 5,
         9942},
        {"and back to 65535",
         {{0, 0x43, 0x36},
          {0, 0x40, 0xD6},
          {0, 0x40, 0x26},
          {k_second, 0x43, 0x36},
          {k_second, 0x40, 0xFF},
          {k_second, 0x40, 0xFF}},
         101 * k_second,
         120 + 1820,
         65535},
        {"low byte only", {{0, 0x43, 0x16}, {0, 0x40, 100}}, k_second, 11931, 100},
        {"high byte only", {{0, 0x43, 0x26}, {0, 0x40, 1}}, k_second, 4660, 256},
        {"0 counts 65536",
         {{0, 0x43, 0x36}, {0, 0x40, 0}, {0, 0x40, 0}},
         100 * k_second,
         1820,
         65536},
        // The latch command reads the count; the next byte is still the high one.
        {"a latch between the bytes",
         {{0, 0x43, 0x36}, {0, 0x40, 0xD6}, {0, 0x43, 0x00}, {0, 0x40, 0x26}},
         10 * k_second,
         1200,
         9942},
        // The tone's channel and port have their own byte order.
        {"channel 2 apart",
         {{0, 0x43, 0x36}, {0, 0x40, 0xD6}, {0, 0x43, 0xB6}, {0, 0x42, 0x10}, {0, 0x40, 0x26}},
         10 * k_second,
         1200,
         9942},
        {"half a divisor", {{0, 0x43, 0x36}, {0, 0x40, 0xD6}, {0, 0x40, 0x26}}, 9941, 0, 9942},
    };
    for (const Case& c : cases) {
        IntervalTimer timer;
        for (const Write& w : c.writes) {
            timer.out(w.port, w.value, w.at);
        }
        EXPECT_EQ(timer.ticks(c.now), c.ticks) << c.what;
        EXPECT_EQ(timer.divisor(), c.divisor) << c.what;
    }
}

TEST(IntervalTimer, CountsOnFromWhatEarlierDivisorsCounted) {
    IntervalTimer timer;
    timer.out(0x43, 0x36, 0);
    timer.out(0x40, 0xD6, 0);
    timer.out(0x40, 0x26, 0);
    for (uint64_t t = 0; t < 3 * k_second; t += 1000) {
        ASSERT_EQ(timer.ticks(t), t / 9942) << t;
    }
    timer.out(0x40, 100, 3 * k_second);
    timer.out(0x40, 0, 3 * k_second);
    EXPECT_EQ(timer.ticks(3 * k_second), 360u);
    EXPECT_EQ(timer.ticks(3 * k_second + 250), 362u);
}

} // namespace
