// Key tables: which keys a binding fires on, and the dispatch that offers a
// key to the rows in order until one consumes it or finishes the loop.

#include "platform/keys.h"
#include "screen/key_bindings.h"

#include <gtest/gtest.h>

#include <string>

using namespace tessery;

namespace {

// A key matches only if both its code and its half, ordinary or extended, agree with the binding.
TEST(KeyCodes, ListsRangesAndHalves) {
    struct Case {
        const char* what;
        KeyCodes codes;
        KeyPress key;
        bool matches;
    };
    // The same number can mean two keys: 0x4D is the letter M as an ordinary key and the Right
    // arrow as a scan code. The range cases try both ends, which are included, and their direct
    // neighbours '/' (0x2F) and ':' (0x3A).
    const Case cases[] = {
        {"listed", ordinary_keys({'b', 'B'}), {false, 'B'}, true},
        {"not listed", ordinary_keys({'b', 'B'}), {false, 'c'}, false},
        {"scan code of a listed letter", ordinary_keys({'M', 'm'}), {true, 'M'}, false},
        {"four codes", ordinary_keys({1, 2, 3, 4}), {false, 4}, true},
        {"listed scan code", extended_keys({key::k_left}), {true, key::k_left}, true},
        {"letter of a listed scan code", extended_keys({key::k_left}), {false, key::k_left}, false},
        {"range start", ordinary_range('0', '9'), {false, '0'}, true},
        {"range end", ordinary_range('0', '9'), {false, '9'}, true},
        {"below the range", ordinary_range('0', '9'), {false, '/'}, false},
        {"above the range", ordinary_range('0', '9'), {false, ':'}, false},
        {"scan code in the range", ordinary_range('0', '9'), {true, '1'}, false},
        {"a list has no range", ordinary_keys({'a'}), {false, 0}, false},
        {"any extended key", any_extended_key(), {true, 0}, true},
        {"any extended key, not ordinary", any_extended_key(), {false, 'x'}, false},
        {"any key, ordinary", any_key(), {false, 255}, true},
        {"any key, extended", any_key(), {true, 0x86}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.codes.matches(c.key), c.matches) << c.what;
    }
    EXPECT_TRUE(extended_keys({key::k_up}).extended());
    EXPECT_FALSE(ordinary_keys({'u'}).extended());
}

// A context that records which commands ran.
struct Log {
    // One character per command in the order they ran, so a single comparison checks both the
    // choice of rows and their order.
    std::string ran;
    bool every_key = false;
};

// Passes the key on, so that the rows below it still get their turn: 'a' with every_key set gives
// "*AB".
KeyUse star(Log& log) {
    log.ran += '*';
    return KeyUse::passed;
}
KeyUse a(Log& log) {
    log.ran += 'A';
    return KeyUse::passed;
}
// The only command here that consumes, which keeps C from running on 'a' and 'b'.
KeyUse b(Log& log) {
    log.ran += 'B';
    return KeyUse::consumed;
}
KeyUse c(Log& log) {
    log.ran += 'C';
    return KeyUse::passed;
}
// Finishes the dispatch, so the row of F, which also lists Left, is not reached on that key.
KeyUse e(Log& log) {
    log.ran += 'E';
    return KeyUse::finished;
}
KeyUse f(Log& log) {
    log.ran += 'F';
    return KeyUse::passed;
}
// Condition of the first table row. While it holds, that row fires on any ordinary key and not
// just on its listed 'z'; extended keys still miss it.
bool every_key(const Log& log) {
    return log.every_key;
}

// clang-format off
constexpr KeyBinding<Log> k_log_keys[] = {
    {"any key while every_key", ordinary_keys({'z'}), star, every_key},
    {"a",       ordinary_keys({'a'}),           a},
    {"a, b",    ordinary_keys({'a', 'b'}),      b},
    {"a, b, c", ordinary_keys({'a', 'b', 'c'}), c},
    {"Left",    extended_keys({key::k_left}),   e},
    {"Left, a", extended_keys({key::k_left, 'a'}), f},
};
// clang-format on

TEST(KeyDispatch, RowsRunInOrderUntilOneConsumesOrFinishes) {
    struct Case {
        KeyPress key;
        bool every_key;
        const char* ran;
        KeyUse use;
    };
    // A key that no row takes and a key whose commands all pass it on both come back as passed, as
    // 'q' and 'c' show; only the log tells them apart.
    const Case cases[] = {
        {{false, 'a'}, false, "AB", KeyUse::consumed}, // B stops C
        {{false, 'b'}, false, "B", KeyUse::consumed},
        {{false, 'c'}, false, "C", KeyUse::passed},
        {{false, 'q'}, false, "", KeyUse::passed},
        {{false, 'z'}, false, "*", KeyUse::passed},
        {{false, 'q'}, true, "*", KeyUse::passed},
        {{false, 'a'}, true, "*AB", KeyUse::consumed},
        {{false, 0}, true, "*", KeyUse::passed},
        // The any-key row is of the ordinary half; "finished" stops the
        // table as "consumed" does.
        {{true, key::k_left}, true, "E", KeyUse::finished},
        {{true, 'a'}, true, "F", KeyUse::passed},
    };
    for (const Case& k : cases) {
        // A new log for each key, since the commands append to it.
        Log log;
        log.every_key = k.every_key;
        EXPECT_EQ(dispatch_key(k_log_keys, log, k.key), k.use) << k.ran;
        EXPECT_EQ(log.ran, k.ran) << int(k.key.code) << (k.key.extended ? " extended" : "");
    }
}

// A table whose commands take the key: digits typed into a number until
// Enter.
struct Typing {
    int value = 0;
};
// Appends one decimal digit: 4, 0 and 7 take the value from 0 to 4, 40 and 407. Subtracting '0' is
// right only because the table row limits the key to '0' to '9'.
KeyUse type(Typing& t, KeyPress k) {
    t.value = t.value * 10 + (k.code - '0');
    return KeyUse::consumed;
}
// Ignores both arguments but must accept them, as every command in a table with a KeyPress
// parameter is called with the key.
KeyUse done(Typing&, KeyPress) {
    return KeyUse::finished;
}
// The second template argument adds the pressed key to the call, so one row can serve ten digits.
constexpr KeyBinding<Typing, KeyPress> k_typing_keys[] = {
    {"0 to 9", ordinary_range('0', '9'), type},
    {"Enter", ordinary_keys({key::k_enter}), done},
};

TEST(KeyDispatch, CommandsThatTakeTheKeyGetTheOneDispatched) {
    Typing t;
    for (uint8_t code : {'4', '0', '7'}) {
        EXPECT_EQ(dispatch_key(k_typing_keys, t, KeyPress{false, code}), KeyUse::consumed);
    }
    // The scan code equal to '5' is outside the ordinary range and reaches no command; had it been
    // typed, the value would end as 4075.
    EXPECT_EQ(dispatch_key(k_typing_keys, t, KeyPress{true, '5'}), KeyUse::passed);
    EXPECT_EQ(dispatch_key(k_typing_keys, t, KeyPress{false, key::k_enter}), KeyUse::finished);
    EXPECT_EQ(t.value, 407);
}

} // namespace
