#pragma once

// F1: the keys of the edit view, grouped by task, on the text screen. F1 is
// no key of the DOS program; the main loop takes it before the key dispatch
// chain, so that no command sees it (trail mode would paint on it).

#include "screen/editor.h"

#include <span>
#include <string_view>

namespace tessery {

// One line of the help: a heading, or keys and what they do (a description
// may go on in a line without keys).
struct HelpLine {
    std::string_view keys;
    std::string_view text;
    bool heading = false;
};

// The two columns of the help screen, top to bottom.
std::span<const HelpLine> help_left_column();
std::span<const HelpLine> help_right_column();

// Shows the help until any key (an extended key as a whole) is pressed; the
// key is used up. The adapter is then given back exactly as it was, so the
// view, the panel and the palette show as before; mouse motion made while
// the help showed is dropped.
void show_help_screen(Editor& ed);

} // namespace tessery
