#pragma once

// SDL's key and text events turned into the codes the BIOS keyboard service
// gave: characters from text input (so the user's layout decides them), the
// few control keys from key events, extended keys as 0 and a scan code, and
// Alt-keys by the set-1 scan code of the physical key.

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>

namespace tessery {

class SdlKeyboard {
  public:
    // The BIOS buffer held 15 keys; a front end that held every key repeat
    // typed while the editor is busy would replay them long after the key
    // was let go. This many codes are kept, a key is kept whole or not at all.
    static constexpr size_t k_buffer_codes = 64;

    void key_down(const SDL_KeyboardEvent& event);
    void key_up(const SDL_KeyboardEvent& event);
    void text_input(const char* utf8);
    // Called once the events that were queued have all been handled: a key
    // still waiting for the text input that tells what it was is decided.
    void events_handled();
    // Focus loss: the keys held are let go without their key-up events.
    void release_all();

    // A key that must never be lost to a full buffer (the window's close).
    void push_always(uint8_t code) { codes_.push_back(code); }

    bool key_waiting() const { return !codes_.empty(); }
    uint8_t read_key();

    // The extended code an Alt-key gives (0 when the key has none).
    static uint8_t alt_scan_code(SDL_Scancode scancode);

  private:
    // A key whose meaning depends on whether SDL sends text for it: a keypad
    // key is a digit with Num Lock on and a movement key without it; a key
    // pressed with the right Alt is an Alt-key where that key is plain Alt
    // and a character where it is AltGr (the text then differs from the
    // key's own character).
    struct PendingKey {
        enum class Kind { keypad, right_alt } kind;
        SDL_Scancode scancode;
        uint8_t scan_code;
        char own_character;
    };

    void push(std::initializer_list<uint8_t> codes);
    void push_extended(uint8_t scan_code) { push({0, scan_code}); }
    void push_text(const char* utf8);
    void decide_pending(const char* utf8);

    std::deque<uint8_t> codes_;
    std::optional<PendingKey> pending_;
    // The key whose text input is dropped until it is released or another
    // key is pressed: an Alt- or Ctrl-key, or a pending key already decided.
    SDL_Scancode text_dropped_for_ = SDL_SCANCODE_UNKNOWN;
};

} // namespace tessery
