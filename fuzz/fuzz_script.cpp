// The script reader on arbitrary text, then the front end driven through
// whatever it parsed: polls, reads, mouse reads and retrace waits in turn.
// No display is attached, so shots write nothing.

#include "platform/script/script_platform.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        tessery::ScriptPlatform platform(text, "/nonexistent");
        platform.set_echo_stdout(false);
        platform.set_error_sink([](std::string_view) {});
        for (int step = 0; step < 20000; ++step) {
            switch (step % 5) {
                case 0:
                case 1:
                    if (platform.key_waiting()) {
                        platform.read_key();
                    }
                    break;
                case 2:
                    platform.mouse_motion();
                    platform.mouse_buttons();
                    break;
                case 3:
                    platform.wait_retrace();
                    platform.timer_ticks();
                    platform.shift_state();
                    break;
                case 4:
                    if (step % 50 == 4) {
                        platform.read_key();
                    }
                    break;
            }
        }
    } catch (const tessery::ScriptError&) {
    } catch (const tessery::ProgramExit&) {
    }
    return 0;
}
