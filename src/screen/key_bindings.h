#pragma once

// Key tables: which key runs which command, as plain data, for the main
// loop's dispatch table and for every modal screen that reads keys of its
// own (a prompt, a selector, a view that stays until Esc).
//
// A table is an array of bindings tried top to bottom. Each binding names the
// keys it fires on and a command; a command says what it did with the key:
// passed it on to the later bindings, consumed it, or finished the loop that
// read it. So the order of the rows is the order of the commands, and a
// command that has used the key stops it in one place, by its answer.
//
// How a modal screen declares its table:
//
//   1. Gather what its commands work on into one struct, the context: the
//      Editor itself when nothing else is needed, or a struct holding an
//      Editor& beside the screen's own state (the selection, the value being
//      typed, the answer to give back).
//   2. Write each command as a free function over the context, returning a
//      KeyUse; one that needs the key itself (the digit typed, the character
//      to append) takes the KeyPress as well.
//   3. Declare the table in the screen's .cpp file, in the order the keys
//      are to be tried:
//
//        constexpr KeyBinding<Selection> k_selection_keys[] = {
//            {"Left, Up",    extended_keys({key::k_left, key::k_up}), select_previous},
//            {"Enter",       ordinary_keys({key::k_enter}),           choose},
//            {"Esc",         ordinary_keys({key::k_esc}),             cancel},
//        };
//        // A command that takes the key as well:
//        constexpr KeyBinding<Entry, KeyPress> k_entry_keys[] = {
//            {"0 to 9", ordinary_range('0', '9'), type_digit},
//        };
//
//   4. Run the loop: draw, read a whole key, dispatch, until a command
//      answers KeyUse::finished:
//
//        do {
//            draw(selection);
//        } while (dispatch_key(k_selection_keys, selection, read_key_press(ed)) !=
//                 KeyUse::finished);
//
// A key no binding fires on is ignored; a row of any_key() (or of a whole
// half, any_extended_key()) at the end of the table catches the rest.

#include "screen/keyboard.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>

namespace tessery {

// What a command did with the key it fired on.
enum class KeyUse : uint8_t {
    passed,   // the later bindings of the table are offered the key too
    consumed, // no later binding sees the key
    finished, // consumed, and the loop that read the key is done: a modal
              // screen closes; in the main loop, the quit question is asked
};

// The keys a binding fires on: codes of one half of the keyboard (ordinary
// keys by their character code, extended keys by their scan code, so that an
// arrow's scan code is never taken for its letter), a short list of single
// codes and an inclusive range beside it. Built with the functions below.
struct KeyCodes {
    enum class Half : uint8_t { ordinary, extended, both };

    Half half = Half::ordinary;
    std::array<uint8_t, 4> list{};
    uint8_t count = 0;
    // The range first to last; empty while first is above last.
    uint8_t first = 1;
    uint8_t last  = 0;

    constexpr bool in_half(KeyPress k) const {
        return half == Half::both || (half == Half::extended) == k.extended;
    }
    constexpr bool matches(KeyPress k) const {
        if (!in_half(k)) {
            return false;
        }
        for (int i = 0; i < count; ++i) {
            if (list[static_cast<size_t>(i)] == k.code) {
                return true;
            }
        }
        return first <= k.code && k.code <= last;
    }
    constexpr bool extended() const { return half == Half::extended; }
};

namespace key_codes_detail {
constexpr KeyCodes listed(KeyCodes::Half half, std::initializer_list<uint8_t> codes) {
    KeyCodes k;
    k.half = half;
    for (uint8_t code : codes) {
        if (k.count == k.list.size()) {
            // More than four codes: a table built at compile time does not
            // compile; use a range.
            throw "a key list holds at most four codes";
        }
        k.list[k.count++] = code;
    }
    return k;
}
constexpr KeyCodes ranged(KeyCodes::Half half, uint8_t first, uint8_t last) {
    KeyCodes k;
    k.half  = half;
    k.first = first;
    k.last  = last;
    return k;
}
} // namespace key_codes_detail

// One to four ordinary keys by character code: ordinary_keys({'b', 'B'}).
constexpr KeyCodes ordinary_keys(std::initializer_list<uint8_t> codes) {
    return key_codes_detail::listed(KeyCodes::Half::ordinary, codes);
}
// One to four extended keys by scan code: extended_keys({key::k_left}).
constexpr KeyCodes extended_keys(std::initializer_list<uint8_t> codes) {
    return key_codes_detail::listed(KeyCodes::Half::extended, codes);
}
// Every ordinary key from first to last: ordinary_range('0', '9').
constexpr KeyCodes ordinary_range(uint8_t first, uint8_t last) {
    return key_codes_detail::ranged(KeyCodes::Half::ordinary, first, last);
}
constexpr KeyCodes any_extended_key() {
    return key_codes_detail::ranged(KeyCodes::Half::extended, 0, 255);
}
constexpr KeyCodes any_key() {
    return key_codes_detail::ranged(KeyCodes::Half::both, 0, 255);
}

// One row of a key table over a context. The command takes the context and,
// with KeyBinding<Context, KeyPress>, the key as well.
template <typename Context, typename... Key>
struct KeyBinding {
    static_assert(sizeof...(Key) == 0 ||
                      (sizeof...(Key) == 1 && (std::is_same_v<Key, KeyPress> && ...)),
                  "a command takes the context, or the context and the KeyPress");

    const char* keys; // the keys as the user knows them
    KeyCodes codes;
    KeyUse (*run)(Context&, Key...);
    // A state in which the binding fires on every key of its half, whatever
    // its code (trail mode paints on every key); none for most bindings.
    bool (*fires_on_any_key)(const Context&) = nullptr;

    constexpr bool fires(const Context& context, KeyPress k) const {
        return codes.matches(k) ||
               (fires_on_any_key != nullptr && codes.in_half(k) && fires_on_any_key(context));
    }
};

// Offers the key to each binding of the table in turn; every one that fires
// runs, until one consumes the key or finishes the loop. Returns that
// answer, or KeyUse::passed when the key went through the whole table.
template <typename Context, typename... Key>
KeyUse dispatch_key(std::span<const KeyBinding<Context, Key...>> table, Context& context,
                    KeyPress k) {
    for (const KeyBinding<Context, Key...>& binding : table) {
        if (!binding.fires(context, k)) {
            continue;
        }
        KeyUse use;
        if constexpr (sizeof...(Key) == 0) {
            use = binding.run(context);
        } else {
            use = binding.run(context, k);
        }
        if (use != KeyUse::passed) {
            return use;
        }
    }
    return KeyUse::passed;
}

template <size_t N, typename Context, typename... Key>
KeyUse dispatch_key(const KeyBinding<Context, Key...> (&table)[N], Context& context, KeyPress k) {
    return dispatch_key(std::span<const KeyBinding<Context, Key...>>(table), context, k);
}

} // namespace tessery
