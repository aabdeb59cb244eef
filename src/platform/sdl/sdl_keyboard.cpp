#include "platform/sdl/sdl_keyboard.h"

#include "platform/keys.h"

#include <cctype>
#include <cstring>

namespace tessery {

namespace {

bool is_modifier(SDL_Scancode scancode) {
    return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) ||
           scancode == SDL_SCANCODE_MODE || scancode == SDL_SCANCODE_CAPSLOCK ||
           scancode == SDL_SCANCODE_NUMLOCKCLEAR || scancode == SDL_SCANCODE_SCROLLLOCK;
}

// The character the layout puts on the key without any modifier, lower case,
// or 0 when it has no ASCII one.
char own_character(SDL_Scancode scancode) {
    const SDL_Keycode keycode = SDL_GetKeyFromScancode(scancode);
    if (keycode <= 32 || keycode >= 127) {
        return 0;
    }
    return static_cast<char>(std::tolower(static_cast<unsigned char>(keycode)));
}

struct KeyCode {
    SDL_Scancode scancode;
    uint8_t code;
};

// Keys that give one ordinary code.
constexpr KeyCode k_control_keys[] = {
    {SDL_SCANCODE_RETURN, key::k_enter},        {SDL_SCANCODE_RETURN2, key::k_enter},
    {SDL_SCANCODE_KP_ENTER, key::k_enter},      {SDL_SCANCODE_ESCAPE, key::k_esc},
    {SDL_SCANCODE_BACKSPACE, key::k_backspace}, {SDL_SCANCODE_TAB, key::k_tab},
};

// Extended keys: 0, then the scan code.
constexpr KeyCode k_extended_keys[] = {
    {SDL_SCANCODE_UP, key::k_up},         {SDL_SCANCODE_LEFT, key::k_left},
    {SDL_SCANCODE_RIGHT, key::k_right},   {SDL_SCANCODE_DOWN, key::k_down},
    {SDL_SCANCODE_PAGEUP, key::k_pgup},   {SDL_SCANCODE_PAGEDOWN, key::k_pgdn},
    {SDL_SCANCODE_INSERT, key::k_insert}, {SDL_SCANCODE_DELETE, key::k_delete},
    {SDL_SCANCODE_F1, key::k_f1},         {SDL_SCANCODE_F12, key::k_f12},
};

// The keypad's movement keys, as they are with Num Lock off.
constexpr KeyCode k_keypad_keys[] = {
    {SDL_SCANCODE_KP_8, key::k_up},     {SDL_SCANCODE_KP_4, key::k_left},
    {SDL_SCANCODE_KP_6, key::k_right},  {SDL_SCANCODE_KP_2, key::k_down},
    {SDL_SCANCODE_KP_9, key::k_pgup},   {SDL_SCANCODE_KP_3, key::k_pgdn},
    {SDL_SCANCODE_KP_0, key::k_insert}, {SDL_SCANCODE_KP_PERIOD, key::k_delete},
};

// Alt with a letter gives the set-1 scan code of the key's position (the
// keyboard's own numbering, row by row from Q, A and Z); Alt with a digit of
// the top row gives the BIOS codes 0x78 (Alt-1) to 0x81 (Alt-0).
constexpr KeyCode k_alt_keys[] = {
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21}, {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_1, 0x78}, {SDL_SCANCODE_2, 0x79},
    {SDL_SCANCODE_3, 0x7A}, {SDL_SCANCODE_4, 0x7B}, {SDL_SCANCODE_5, 0x7C}, {SDL_SCANCODE_6, 0x7D},
    {SDL_SCANCODE_7, 0x7E}, {SDL_SCANCODE_8, 0x7F}, {SDL_SCANCODE_9, 0x80}, {SDL_SCANCODE_0, 0x81},
};

// The code of the key in the table, or 0 when it is not there.
template <size_t N>
uint8_t look_up(const KeyCode (&table)[N], SDL_Scancode scancode) {
    for (const KeyCode& entry : table) {
        if (entry.scancode == scancode) {
            return entry.code;
        }
    }
    return 0;
}

} // namespace

uint8_t SdlKeyboard::alt_scan_code(SDL_Scancode scancode) {
    return look_up(k_alt_keys, scancode);
}

void SdlKeyboard::key_down(const SDL_KeyboardEvent& event) {
    // SDL sends a key's text right after the key itself; a key still pending
    // when the next one comes had none.
    if (pending_) {
        decide_pending(nullptr);
    }
    const SDL_Scancode scancode = event.keysym.scancode;
    if (is_modifier(scancode)) {
        return;
    }
    text_dropped_for_        = SDL_SCANCODE_UNKNOWN;
    const uint16_t modifiers = event.keysym.mod;

    // Ctrl- and Super-keys give no code the editor uses but Ctrl+Z and
    // Ctrl+Y (undo and redo), which give the letter's place in the alphabet
    // as the BIOS did, with Shift or without; their text (X sends "1" for
    // Ctrl+1) is not a character typed. The layout decides the letter.
    if (modifiers & (KMOD_CTRL | KMOD_GUI)) {
        text_dropped_for_ = scancode;
        const char letter = own_character(scancode);
        if (!(modifiers & (KMOD_GUI | KMOD_ALT)) && (letter == 'z' || letter == 'y')) {
            push({static_cast<uint8_t>(key::k_ctrl_a + (letter - 'a'))});
        }
        return;
    }
    const uint8_t alt_code = alt_scan_code(scancode);
    if (modifiers & KMOD_LALT) {
        text_dropped_for_ = scancode;
        if (alt_code != 0) {
            push_extended(alt_code);
        }
        return;
    }
    if ((modifiers & KMOD_RALT) && alt_code != 0) {
        pending_ =
            PendingKey{PendingKey::Kind::right_alt, scancode, alt_code, own_character(scancode)};
        return;
    }

    if (const uint8_t code = look_up(k_control_keys, scancode); code != 0) {
        push({code});
    } else if (const uint8_t scan_code = look_up(k_extended_keys, scancode); scan_code != 0) {
        push_extended(scan_code);
    } else if (const uint8_t keypad_code = look_up(k_keypad_keys, scancode); keypad_code != 0) {
        pending_ = PendingKey{PendingKey::Kind::keypad, scancode, keypad_code, 0};
    }
    // Every other key brings its character, if it has one, as text input.
}

void SdlKeyboard::key_up(const SDL_KeyboardEvent& event) {
    const SDL_Scancode scancode = event.keysym.scancode;
    if (pending_ && pending_->scancode == scancode) {
        decide_pending(nullptr);
    }
    if (scancode == text_dropped_for_) {
        text_dropped_for_ = SDL_SCANCODE_UNKNOWN;
    }
}

void SdlKeyboard::text_input(const char* utf8) {
    if (pending_) {
        decide_pending(utf8);
    } else if (text_dropped_for_ == SDL_SCANCODE_UNKNOWN) {
        push_text(utf8);
    }
}

void SdlKeyboard::events_handled() {
    if (pending_) {
        decide_pending(nullptr);
    }
}

void SdlKeyboard::release_all() {
    pending_.reset();
    text_dropped_for_ = SDL_SCANCODE_UNKNOWN;
}

uint8_t SdlKeyboard::read_key() {
    const uint8_t code = codes_.front();
    codes_.pop_front();
    return code;
}

void SdlKeyboard::decide_pending(const char* utf8) {
    const PendingKey key = *pending_;
    pending_.reset();
    bool extended = utf8 == nullptr;
    if (!extended && key.kind == PendingKey::Kind::right_alt) {
        // Right Alt as plain Alt: X sends the key's own character ("u" for
        // Alt+u, "U" with Shift); as AltGr it sends another one ("@").
        extended = std::strlen(utf8) == 1 &&
                   std::tolower(static_cast<unsigned char>(utf8[0])) == key.own_character;
    }
    if (extended) {
        push_extended(key.scan_code);
        // Text for this key that comes late belongs to the key just given.
        text_dropped_for_ = key.scancode;
    } else {
        push_text(utf8);
    }
}

void SdlKeyboard::push(std::initializer_list<uint8_t> codes) {
    if (codes_.size() + codes.size() <= k_buffer_codes) {
        codes_.insert(codes_.end(), codes.begin(), codes.end());
    }
}

void SdlKeyboard::push_text(const char* utf8) {
    // The font and the editor know ASCII only; in UTF-8 every byte of
    // another character has its top bit set, so those are skipped whole.
    for (const char* p = utf8; *p != '\0'; ++p) {
        const auto byte = static_cast<uint8_t>(*p);
        if (byte < 0x80) {
            push({byte});
        }
    }
}

} // namespace tessery
