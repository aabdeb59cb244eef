/*
 * Turns the text of a script into the list of items that the script platform plays back, or throws
 * ScriptError at the first thing it cannot read. One pass over the text skips white space and #
 * comments, expands quoted text into one key item per character, and hands every other run of
 * non-space bytes to the word parser. That parser tries the table of key names first, then the
 * prefixed forms, whose numbers pass a range check before they are narrowed into an item's fields.
 * Nothing is kept between calls, and the items hold their own copies of what they need from the
 * text.
 */
#include "platform/script/script_parser.h"

#include "platform/keys.h"

#include <array>
#include <cstdint>
#include <optional>

namespace tessery {

namespace {

using Item = ScriptPlatform::Item;

// One row of the table below: the spelling that must match a token exactly, case included, and the
// values copied into the item. A Shift-arrow shares its scan code with the plain arrow and differs
// only in the flags byte.
struct NamedKey {
    std::string_view name;
    Item::Kind kind;
    uint8_t code;
    uint8_t shift;
};

// The keys a script names, with the code or scan code the BIOS gives them.
constexpr std::array k_named_keys = {
    NamedKey{"Enter", Item::Kind::key, key::k_enter, 0},
    NamedKey{"Esc", Item::Kind::key, key::k_esc, 0},
    NamedKey{"Space", Item::Kind::key, key::k_space, 0},
    NamedKey{"Tab", Item::Kind::key, key::k_tab, 0},
    NamedKey{"Backspace", Item::Kind::key, key::k_backspace, 0},
    NamedKey{"Left", Item::Kind::extended_key, key::k_left, 0},
    NamedKey{"Right", Item::Kind::extended_key, key::k_right, 0},
    NamedKey{"Up", Item::Kind::extended_key, key::k_up, 0},
    NamedKey{"Down", Item::Kind::extended_key, key::k_down, 0},
    NamedKey{"PgUp", Item::Kind::extended_key, key::k_pgup, 0},
    NamedKey{"PgDn", Item::Kind::extended_key, key::k_pgdn, 0},
    NamedKey{"Insert", Item::Kind::extended_key, key::k_insert, 0},
    NamedKey{"Delete", Item::Kind::extended_key, key::k_delete, 0},
    NamedKey{"F1", Item::Kind::extended_key, key::k_f1, 0},
    NamedKey{"F12", Item::Kind::extended_key, key::k_f12, 0},
    NamedKey{"Alt-2", Item::Kind::extended_key, key::k_alt_2, 0},
    NamedKey{"Alt-U", Item::Kind::extended_key, key::k_alt_u, 0},
    NamedKey{"Alt-R", Item::Kind::extended_key, key::k_alt_r, 0},
    NamedKey{"Alt-D", Item::Kind::extended_key, key::k_alt_d, 0},
    NamedKey{"Shift-Left", Item::Kind::extended_key, key::k_left, key::k_left_shift},
    NamedKey{"Shift-Right", Item::Kind::extended_key, key::k_right, key::k_left_shift},
    NamedKey{"Shift-Up", Item::Kind::extended_key, key::k_up, key::k_left_shift},
    NamedKey{"Shift-Down", Item::Kind::extended_key, key::k_down, key::k_left_shift},
};

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Being noreturn, this lets the functions below end in a call to it without returning a value.
[[noreturn]] void fail(int line, std::string message) {
    throw ScriptError{line, std::move(message)};
}

// The token as it can be shown in a message: cut short, unprintable bytes as '?'.
std::string shown(std::string_view token) {
    constexpr size_t k_longest_shown = 40;
    std::string s;
    for (char c : token.substr(0, k_longest_shown)) {
        // As a plain char, a byte from 0x80 up may be negative; the cast gives the range test its
        // true value.
        auto u = static_cast<unsigned char>(c);
        s += (u >= 0x20 && u < 0x7F) ? c : '?';
    }
    if (token.size() > k_longest_shown) {
        s += "...";
    }
    return s;
}

// A whole number: decimal digits, or 0x / 0X and hex digits, with a leading
// sign only where allowed. Values beyond any range a caller checks are
// reported as that limit, so overflow cannot wrap into range.
std::optional<int64_t> parse_number(std::string_view s, bool allow_sign) {
    // 2^40 is far beyond every limit passed to number_in, yet leaves room in 64 bits for one more
    // multiplication by 16.
    constexpr int64_t k_limit = int64_t{1} << 40;
    bool negative             = false;
    if (allow_sign && !s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // Covers an empty number, a lone sign and a bare "0x", all of which have no digits left here.
    if (s.empty()) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (char c : s) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return std::nullopt;
        }
        // Once the value reaches the limit it stays there, but the loop still runs, so a bad
        // character after a very long number is rejected all the same.
        value = value < k_limit ? value * base + digit : k_limit;
    }
    return negative ? -value : value;
}

// A number within [low, high], or a syntax error naming what was expected.
int64_t number_in(std::string_view s, bool allow_sign, int64_t low, int64_t high, int line,
                  std::string_view token, std::string_view what) {
    auto value = parse_number(s, allow_sign);
    if (!value || *value < low || *value > high) {
        fail(line, "\"" + shown(token) + "\": " + std::string(what) + " must be a number from " +
                       std::to_string(low) + " to " + std::to_string(high));
    }
    return *value;
}

// Reads one token that is neither quoted text nor a comment. Each form either returns a finished
// item or fails with its own message; a token that fits no form reaches the last line.
Item parse_word(std::string_view token, int line) {
    Item item;
    item.line = line;
    for (const NamedKey& k : k_named_keys) {
        if (token == k.name) {
            item.kind  = k.kind;
            item.code  = k.code;
            item.shift = k.shift;
            return item;
        }
    }

    // Keeps "no such prefix" (nullopt) apart from "prefix with nothing after it" (an empty view),
    // so that "code:" is reported as a bad number and not as an unknown item.
    auto rest_after = [&](std::string_view prefix) -> std::optional<std::string_view> {
        if (token.starts_with(prefix)) {
            return token.substr(prefix.size());
        }
        return std::nullopt;
    };

    // Ctrl-A to Ctrl-Z: the control codes 1 to 26.
    if (auto letter = rest_after("Ctrl-");
        letter && letter->size() == 1 && (*letter)[0] >= 'A' && (*letter)[0] <= 'Z') {
        item.kind = Item::Kind::key;
        // Ctrl-C, for example, gives 1 + ('C' - 'A') = 3. A lower-case letter does not get here
        // and ends as an unknown item.
        item.code = static_cast<uint8_t>(key::k_ctrl_a + ((*letter)[0] - 'A'));
        return item;
    }

    if (auto n = rest_after("code:")) {
        item.kind = Item::Kind::key;
        item.code = static_cast<uint8_t>(number_in(*n, false, 0, 255, line, token, "the key code"));
        return item;
    }
    if (auto n = rest_after("ext:")) {
        item.kind = Item::Kind::extended_key;
        item.code =
            static_cast<uint8_t>(number_in(*n, false, 0, 255, line, token, "the scan code"));
        return item;
    }
    if (auto n = rest_after("wait:")) {
        item.kind  = Item::Kind::wait;
        item.ticks = static_cast<uint32_t>(
            number_in(*n, false, 0, k_longest_wait_ticks, line, token, "the number of ticks"));
        return item;
    }
    if (auto args = rest_after("mouse:")) {
        item.kind = Item::Kind::mouse;
        std::vector<std::string_view> fields;
        const std::string_view s = *args;
        // Splits at every comma and keeps empty fields, so "mouse:5," has two fields and the empty
        // second one is then refused as a number. "mouse:3,-4,1" gives dx 3, dy -4 and buttons 1.
        for (size_t start = 0;;) {
            size_t comma = s.find(',', start);
            fields.push_back(
                s.substr(start, comma == std::string_view::npos ? comma : comma - start));
            if (comma == std::string_view::npos) {
                break;
            }
            start = comma + 1;
        }
        if (fields.size() < 2 || fields.size() > 3) {
            fail(line, "\"" + shown(token) + "\": a mouse report is mouse:DX,DY or mouse:DX,DY,B");
        }
        item.dx = static_cast<int16_t>(
            number_in(fields[0], true, -32768, 32767, line, token, "the horizontal motion"));
        item.dy = static_cast<int16_t>(
            number_in(fields[1], true, -32768, 32767, line, token, "the vertical motion"));
        // Without a third field the mask stays 0, so a report of motion alone also releases
        // whatever buttons an earlier one held.
        if (fields.size() == 3) {
            item.buttons = static_cast<uint16_t>(
                number_in(fields[2], false, 0, 65535, line, token, "the button mask"));
        }
        return item;
    }
    if (auto name = rest_after("shot:")) {
        // The name becomes a file in the shots directory and nowhere else: no
        // directory separators, no way up, nothing the file system would cut.
        if (name->empty()) {
            fail(line, "a shot needs a name: shot:NAME");
        }
        if (name->find('/') != std::string_view::npos ||
            name->find("..") != std::string_view::npos ||
            name->find('\0') != std::string_view::npos) {
            fail(line, "\"" + shown(token) +
                           "\": a shot name must be a plain file name (no '/', no '..')");
        }
        item.kind = Item::Kind::shot;
        // The name is stored without an extension; the platform adds ".png" when it takes the
        // shot.
        item.name = std::string(*name);
        return item;
    }
    fail(line, "unknown item \"" + shown(token) + "\"");
}

} // namespace

std::vector<Item> parse_script(std::string_view text) {
    std::vector<Item> items;
    int line       = 1;
    size_t i       = 0;
    const size_t n = text.size();
    while (i < n) {
        if (is_space(text[i])) {
            // The only place where lines are counted: comments, quoted text and words all stop
            // before a newline and leave it for this branch.
            line += text[i] == '\n';
            ++i;
            continue;
        }
        const int token_line = line;
        // A # opens a comment only where a token could start; inside a word, as in shot:a#b, it
        // belongs to the word.
        if (text[i] == '#') {
            while (i < n && text[i] != '\n') {
                ++i;
            }
            continue;
        }
        if (text[i] == '"') {
            // Each character up to the closing quote is one key. The text stays
            // on its line, so a missing quote is reported where it is missing
            // rather than swallowing the rest of the script.
            ++i;
            for (;;) {
                if (i == n || text[i] == '\n' || text[i] == '\r') {
                    fail(token_line, "quoted text without its closing quote");
                }
                char c = text[i++];
                // Tested before escapes are resolved, so an escaped quote, taken further down,
                // does not close the text. An empty pair of quotes yields no item.
                if (c == '"') {
                    break;
                }
                if (c == '\\') {
                    if (i == n || (text[i] != '"' && text[i] != '\\')) {
                        fail(token_line, "in quoted text a backslash must be followed by \" or \\");
                    }
                    c = text[i++];
                }
                auto u = static_cast<unsigned char>(c);
                // Tab is the one control character let through, and becomes key code 9, the same
                // as the Tab key.
                if (u != '\t' && (u < 0x20 || u >= 0x7F)) {
                    fail(token_line,
                         "quoted text holds a byte that is not a printable ASCII character "
                         "(write it as code:N)");
                }
                Item item;
                item.kind = Item::Kind::key;
                item.code = u;
                item.line = token_line;
                items.push_back(item);
            }
            // Without this, "ab"Enter would silently read as two tokens; a # directly after the
            // closing quote is refused too.
            if (i < n && !is_space(text[i])) {
                fail(token_line, "quoted text must be followed by white space");
            }
            continue;
        }
        size_t start = i;
        while (i < n && !is_space(text[i])) {
            ++i;
        }
        items.push_back(parse_word(text.substr(start, i - start), token_line));
    }
    return items;
}

} // namespace tessery
