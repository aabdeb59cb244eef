#pragma once

// The window front end on SDL2: a real window showing the composed frames at
// the 4:3 aspect of a VGA monitor, the keyboard turned into BIOS codes, the
// mouse in relative mode once clicked, the speaker as a quiet square wave.

#include "platform/platform.h"

#include <memory>
#include <string>

namespace tessery {

struct SdlOptions {
    bool mute = false;
};

// The SDL front end, or null (with the reason in error) when no window can be
// opened.
std::unique_ptr<Platform> make_sdl_platform(const SdlOptions& options, std::string& error);

} // namespace tessery
