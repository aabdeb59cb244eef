#pragma once

// The editor's process: start-up, the main loop and shutdown.

#include "screen/editor.h"

#include <optional>
#include <string>
#include <string_view>

namespace tessery {

// The archive file name for a command-line argument: its first five
// characters as typed, padded with "_", then "000.art". No argument gives
// "tiles000.art".
std::string archive_base_name(std::optional<std::string_view> argument);

// Runs the whole program on a platform. Returns the exit status; a
// ProgramExit thrown anywhere inside ends it with that status. An EndSignal
// (a signal asked the program to end) is passed on once the work is kept.
int run_editor(Platform& platform, const std::string& home_directory,
               std::optional<std::string_view> base_name_argument);

// The parts of start-up, for tests: everything from the notice to the edit
// screen, and the main loop with the shutdown after it.
void start_up(Editor& ed, std::optional<std::string_view> base_name_argument);
void main_loop(Editor& ed);
// One pass of the main loop: the title's facts told, at most one key handed
// along the dispatch chain (F1 shows the help screen instead), then the
// mouse poll, then the quit question after Esc. True when the quit question
// was answered yes; the loop runs passes until then.
bool main_loop_pass(Editor& ed);
// Stores the edit buffer, writes the current archive and the names header as
// the program ends; false when any of them failed.
bool finish_editing(Editor& ed);
// The rest of the shutdown: text mode, map renumbering, capture list.
void shut_down(Editor& ed);

} // namespace tessery
