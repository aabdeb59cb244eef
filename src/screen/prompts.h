#pragma once

// The questions and prompts that wait on the keyboard until they are
// answered: a number typed on the status line, and a yes or no. Each reads
// whole keys (screen/keyboard.h), so that the scan code of an extended key is
// never taken for a digit or a letter (Alt-2's scan code is the code of "y"),
// and each consumes every key it reads, the one that ends it included.

#include "screen/editor.h"
#include "screen/keyboard.h"

#include <optional>
#include <string_view>

namespace tessery {

// A number on the status line: "label value_ " is shown with the present
// value, then one key is read, until Enter or Esc. A digit is appended while
// the result stays at most `limit`, otherwise it is ignored; Backspace
// removes the last digit; every other key is ignored. The value changes as
// it is typed, so a caller may hand in the very number the prompt sets.
// True on Enter; false on Esc, which also clears the status line.
bool numeric_prompt(Editor& ed, std::string_view label, int& value, int limit);

// Whether Esc answers a yes/no question "no" or is ignored like any other
// key that is not y, Y, n or N.
enum class EscAnswers : uint8_t { ignored, no };

// The answer one key gives: y or Y yes, n or N no, Esc no when `esc` says
// so; none for any other key, an extended key as a whole. For questions that
// read keys in a loop of their own (one that animates while it waits).
std::optional<bool> yes_no_answer(KeyPress k, EscAnswers esc);

// Reads keys until one answers the question (shown by the caller, on the
// status line or as text). True for yes.
bool ask_yes_no(Editor& ed, EscAnswers esc);

} // namespace tessery
