/*
 * Runs the questions answered by keys, each as a loop that reads whole keys until one settles it.
 * The number prompt lets its key table edit the caller's value in place, and the accepted flag
 * tells Enter from Esc once the loop has finished.
 */
#include "screen/prompts.h"

#include "platform/keys.h"
#include "screen/display.h"
#include "screen/key_bindings.h"

#include <string>

namespace tessery {

namespace {

// The numeric prompt's state while it runs.
struct NumberEntry {
    int& value;
    int limit;
    bool accepted = false;
};

// A digit that would exceed the limit is dropped: with limit 255 and value 25, typing 6 would make
// 256, so 25 stays.
KeyUse type_digit(NumberEntry& entry, KeyPress k) {
    const int typed = entry.value * 10 + (k.code - '0');
    if (typed <= entry.limit) {
        entry.value = typed;
    }
    return KeyUse::consumed;
}

KeyUse remove_digit(NumberEntry& entry, KeyPress) {
    entry.value /= 10;
    return KeyUse::consumed;
}

KeyUse accept_number(NumberEntry& entry, KeyPress) {
    entry.accepted = true;
    return KeyUse::finished;
}

KeyUse cancel_number(NumberEntry&, KeyPress) {
    return KeyUse::finished;
}

// Extended keys are in no row, so that no scan code is typed as a digit.
// clang-format off
constexpr KeyBinding<NumberEntry, KeyPress> k_number_keys[] = {
    {"0 to 9",    ordinary_range('0', '9'),         type_digit},
    {"Backspace", ordinary_keys({key::k_backspace}), remove_digit},
    {"Enter",     ordinary_keys({key::k_enter}),     accept_number},
    {"Esc",       ordinary_keys({key::k_esc}),       cancel_number},
};
// clang-format on

} // namespace

// Digits are appended to the value passed in, which is shown first. After Esc it keeps the edits
// made so far, so a caller that needs the old value must hold its own copy.
bool numeric_prompt(Editor& ed, std::string_view label, int& value, int limit) {
    NumberEntry entry{value, limit};
    do {
        show_status(ed, std::string(label) + std::to_string(value) + "_ ");
    } while (dispatch_key(k_number_keys, entry, read_key_press(ed)) != KeyUse::finished);
    if (!entry.accepted) {
        clear_status_line(ed, ed.colours.status_background);
    }
    return entry.accepted;
}

// No value means that the key is no answer; Esc is one only under EscAnswers::no.
std::optional<bool> yes_no_answer(KeyPress k, EscAnswers esc) {
    if (k.is('y') || k.is('Y')) {
        return true;
    }
    if (k.is('n') || k.is('N') || (esc == EscAnswers::no && k.is(key::k_esc))) {
        return false;
    }
    return std::nullopt;
}

bool ask_yes_no(Editor& ed, EscAnswers esc) {
    for (;;) {
        if (const auto answer = yes_no_answer(read_key_press(ed), esc)) {
            return *answer;
        }
    }
}

} // namespace tessery
