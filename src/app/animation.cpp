#include "app/animation.h"

#include "archive/tile_archive.h"
#include "edit/undo.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "screen/edit_view.h"
#include "screen/keyboard.h"

#include <algorithm>

namespace tessery {

namespace {

constexpr uint32_t k_frame_bits = 0x3Fu;
constexpr uint32_t k_kind_bits  = 0xC0u;
constexpr uint32_t k_speed_bits = 0x0F000000u;
constexpr uint32_t k_x_bits     = 0x0000FF00u;
constexpr uint32_t k_y_bits     = 0x00FF0000u;
constexpr int k_kind_shift      = 6;
constexpr int k_x_shift         = 8;
constexpr int k_y_shift         = 16;
constexpr int k_speed_shift     = 24;
constexpr int k_offset_low      = -128;
constexpr int k_offset_high     = 127;

// Channel 0 of the interval timer, whose output is the timer interrupt:
// control byte 0x36 to port 0x43 selects it, low byte then high byte, square
// wave; the divisor follows on port 0x40.
constexpr uint16_t k_timer_control_port  = 0x43;
constexpr uint16_t k_timer_channel0_port = 0x40;
constexpr uint8_t k_channel0_square_wave = 0x36;
// 1,193,182 / 9942: the preview's tick of about 120.01 Hz.
constexpr uint16_t k_preview_divisor = 9942;
// The divisor the timer runs at the rest of the time.
constexpr uint16_t k_normal_divisor = 0xFFFF;

// The screen the centre offsets place a tile on, and the cross at its
// centre: screen row 100 is display row 116 (the view band starts at display
// row 16), and column 160 runs down the screen's 200 rows.
constexpr int k_screen_width  = 320;
constexpr int k_screen_height = 200;
constexpr int k_cross_row     = 116;
constexpr int k_cross_column  = 160;
constexpr int k_cross_top     = 16;
constexpr int k_cross_bottom  = 215;

uint32_t with_offsets(uint32_t attribute, int x, int y) {
    return (attribute & ~(k_x_bits | k_y_bits)) |
           (static_cast<uint32_t>(static_cast<uint8_t>(x)) << k_x_shift) |
           (static_cast<uint32_t>(static_cast<uint8_t>(y)) << k_y_shift);
}

} // namespace

uint32_t with_one_frame_more(uint32_t attribute) {
    const int n = frame_count(attribute);
    if (n >= k_max_frame_count) {
        return attribute;
    }
    return (attribute & ~k_frame_bits) | static_cast<uint32_t>(n + 1);
}

uint32_t with_one_frame_less(uint32_t attribute) {
    const int n = frame_count(attribute);
    if (n > 0) {
        return (attribute & ~k_frame_bits) | static_cast<uint32_t>(n - 1);
    }
    const uint32_t kind = (static_cast<uint32_t>(animation_kind(attribute)) + 1) & 3;
    return (attribute & ~k_kind_bits) | kind << k_kind_shift;
}

bool has_animation(uint32_t attribute) {
    return animation_kind(attribute) != AnimationKind::none && frame_count(attribute) > 0;
}

int animation_frame(int base, uint32_t attribute, uint32_t steps) {
    const uint32_t n = static_cast<uint32_t>(frame_count(attribute));
    switch (animation_kind(attribute)) {
        case AnimationKind::forward:
            return base + static_cast<int>(steps % (n + 1));
        case AnimationKind::backward:
            return base - static_cast<int>(steps % (n + 1));
        case AnimationKind::oscillating: {
            if (n == 0) {
                return base;
            }
            const uint32_t r = steps % (2 * n);
            return r < n ? base + static_cast<int>(r) : base + static_cast<int>(2 * n - r);
        }
        case AnimationKind::none:
            break;
    }
    return base;
}

int faster(int speed) {
    return speed > 0 ? speed - 1 : 0;
}

int slower(int speed) {
    return speed < k_max_speed ? speed + 1 : k_max_speed;
}

uint32_t with_speed(uint32_t attribute, int speed) {
    return (attribute & ~k_speed_bits) |
           (static_cast<uint32_t>(std::clamp(speed, 0, k_max_speed)) << k_speed_shift);
}

uint32_t with_offsets_stepped(uint32_t attribute, int dx, int dy) {
    // The byte wraps: the sum is taken modulo 256 when it is put back.
    return with_offsets(attribute, x_centre_offset(attribute) + dx,
                        y_centre_offset(attribute) + dy);
}

uint32_t with_offsets_followed(uint32_t attribute, int half_dx, int half_dy) {
    return with_offsets(
        attribute, std::clamp(x_centre_offset(attribute) - half_dx, k_offset_low, k_offset_high),
        std::clamp(y_centre_offset(attribute) - half_dy, k_offset_low, k_offset_high));
}

uint32_t with_offsets_cleared(uint32_t attribute) {
    return attribute & ~(k_x_bits | k_y_bits);
}

namespace {

// The attribute word lives in the tile tables, which are written with the
// archive, not in the edit buffer: a new word is a change of the current
// archive whatever "Save current tile?" is answered later, so that what the
// info line shows is what is saved.
void set_attribute(Editor& ed, uint32_t attribute) {
    uint32_t& word = ed.tiles.attribute[ed.current_tile];
    if (word != attribute) {
        word               = attribute;
        ed.archive_changed = true;
    }
}

KeyUse change_frames(Editor& ed, uint32_t attribute) {
    set_attribute(ed, attribute);
    ed.edit.state = EditState::edited;
    redraw_view(ed);
    return KeyUse::passed;
}

// ---- The preview

void program_timer(Editor& ed, uint16_t divisor) {
    ed.platform.port_out(k_timer_control_port, k_channel0_square_wave);
    ed.platform.port_out(k_timer_channel0_port, static_cast<uint8_t>(divisor & 0xFF));
    ed.platform.port_out(k_timer_channel0_port, static_cast<uint8_t>(divisor >> 8));
}

struct Preview {
    int speed     = 0;
    bool accepted = false;
};

KeyUse preview_faster(Preview& p) {
    p.speed = faster(p.speed);
    return KeyUse::consumed;
}

KeyUse preview_slower(Preview& p) {
    p.speed = slower(p.speed);
    return KeyUse::consumed;
}

KeyUse keep_speed(Preview& p) {
    p.accepted = true;
    return KeyUse::finished;
}

KeyUse leave_speed(Preview&) {
    return KeyUse::finished;
}

// Every other key, an extended one as a whole, does nothing.
// clang-format off
constexpr KeyBinding<Preview> k_preview_keys[] = {
    {"+",     ordinary_keys({'+'}),          preview_faster},
    {"-",     ordinary_keys({'-'}),          preview_slower},
    {"Enter", ordinary_keys({key::k_enter}), keep_speed},
    {"Esc",   ordinary_keys({key::k_esc}),   leave_speed},
};
// clang-format on

// ---- The centre offset mode

struct CentreMode {
    Editor& ed;
    bool done          = false;
    bool put_word_back = false;
};

uint32_t& centre_word(CentreMode& m) {
    return m.ed.tiles.attribute[m.ed.current_tile];
}

void draw_moved_tile(Editor& ed) {
    clear_view_band(ed, ed.colours.background);
    draw_tile(ed, ed.current_tile, true);
}

KeyUse centre_picture(CentreMode& m) {
    centre_word(m) = with_offsets_cleared(centre_word(m));
    draw_moved_tile(m.ed);
    return KeyUse::consumed;
}

// The arrows change the word and pass the key on to the redraw that follows
// every extended key.
KeyUse picture_left(CentreMode& m) {
    centre_word(m) = with_offsets_stepped(centre_word(m), 1, 0);
    return KeyUse::passed;
}

KeyUse picture_right(CentreMode& m) {
    centre_word(m) = with_offsets_stepped(centre_word(m), -1, 0);
    return KeyUse::passed;
}

KeyUse picture_up(CentreMode& m) {
    centre_word(m) = with_offsets_stepped(centre_word(m), 0, 1);
    return KeyUse::passed;
}

KeyUse picture_down(CentreMode& m) {
    centre_word(m) = with_offsets_stepped(centre_word(m), 0, -1);
    return KeyUse::passed;
}

KeyUse redraw_after_extended_key(CentreMode& m) {
    draw_moved_tile(m.ed);
    return KeyUse::consumed;
}

KeyUse keep_centre(CentreMode& m) {
    m.done = true;
    return KeyUse::finished;
}

KeyUse put_centre_back(CentreMode& m) {
    m.done          = true;
    m.put_word_back = true;
    return KeyUse::finished;
}

// Other ordinary keys do nothing.
// clang-format off
constexpr KeyBinding<CentreMode> k_centre_keys[] = {
    {"/, ?",              ordinary_keys({'/', '?'}),             centre_picture},
    {"Left",              extended_keys({key::k_left}),          picture_left},
    {"Right",             extended_keys({key::k_right}),         picture_right},
    {"Up",                extended_keys({key::k_up}),            picture_up},
    {"Down",              extended_keys({key::k_down}),          picture_down},
    {"any extended key",  any_extended_key(),                    redraw_after_extended_key},
    {"Enter, `, ~",       ordinary_keys({key::k_enter, '`', '~'}), keep_centre},
    {"Esc",               ordinary_keys({key::k_esc}),           put_centre_back},
};
// clang-format on

// The picture follows the mouse: the motion counts halved (rounding toward
// minus infinity, so that one count to the right is nothing and one to the
// left is one) move it, each offset held within its byte.
void follow_mouse(CentreMode& m) {
    const MouseMotion motion = m.ed.platform.mouse_motion();
    // The buttons are read as the driver's poll goes, and not used here.
    m.ed.platform.mouse_buttons();
    const int half_dx = motion.dx >> 1;
    const int half_dy = motion.dy >> 1;
    if (half_dx != 0 || half_dy != 0) {
        centre_word(m) = with_offsets_followed(centre_word(m), half_dx, half_dy);
        draw_moved_tile(m.ed);
    }
}

// Screen row 100 across the 320 columns and screen column 160 down the
// screen, in display rows of the view band, written with all planes
// enabled: the column's bar is the four pixels of its byte wide (160 to
// 163).
void draw_cross(Editor& ed, uint8_t colour) {
    const int base = ed.view.band_base;
    for (int x = 0; x < k_screen_width; x += 4) {
        put_pixel_group(ed, x, k_cross_row - base, colour);
    }
    for (int y = std::max(k_cross_top - base, 0); y <= k_cross_bottom - base; ++y) {
        put_pixel_group(ed, k_cross_column, y, colour);
    }
}

} // namespace

KeyUse one_frame_more(Editor& ed) {
    return change_frames(ed, with_one_frame_more(ed.tiles.attribute[ed.current_tile]));
}

KeyUse one_frame_less(Editor& ed) {
    return change_frames(ed, with_one_frame_less(ed.tiles.attribute[ed.current_tile]));
}

KeyUse animation_preview(Editor& ed) {
    const int tile           = ed.current_tile;
    const uint32_t attribute = ed.tiles.attribute[tile];
    if (!has_animation(attribute)) {
        return KeyUse::passed;
    }
    if (store_edit_buffer(ed, tile) != 0) {
        // The frames would take the place of changes that could not be
        // stored; the status line says why.
        return KeyUse::consumed;
    }
    ed.edit_buffer_lent = true;
    show_status(ed, "Use +/- to change speed");
    const int cursor_x = ed.view.cursor_x;
    const int cursor_y = ed.view.cursor_y;

    // The tick: there is no interrupt to count here, so the platform counts
    // the ticks of the timer as programmed, and the preview's tick counter
    // is what it counted since the start.
    program_timer(ed, k_preview_divisor);
    const uint32_t start = ed.platform.timer_ticks();
    Preview preview{animation_speed(attribute)};

    // The edit buffer holds the last frame loaded; a frame beyond either end
    // of the tiles is not loaded, and the last one loaded stays in its place.
    // A frame is loaded and drawn when it changes, not at every retrace.
    int shown_last = tile;
    int loaded     = -1;
    for (;;) {
        const uint32_t steps = (ed.platform.timer_ticks() - start) >> preview.speed;
        const int frame      = animation_frame(tile, attribute, steps);
        bool changed         = false;
        if (frame >= 0 && frame < k_tile_count && frame != loaded) {
            fill_edit_buffer(ed, frame);
            loaded  = frame;
            changed = true;
        }
        if (frame != shown_last) {
            clear_view_band(ed, ed.colours.background);
            shown_last = frame;
            changed    = true;
        }
        if (changed) {
            draw_tile(ed, loaded, true);
        }
        if (ed.platform.key_waiting() &&
            dispatch_key(k_preview_keys, preview, read_key_press(ed)) == KeyUse::finished) {
            break;
        }
        // The frame cannot change before the next tick and is not seen
        // before the next retrace: wait for it rather than spin.
        ed.platform.wait_retrace();
    }
    program_timer(ed, k_normal_divisor);

    clear_view_band(ed, ed.colours.background);
    clear_status_line(ed, ed.colours.status_background);
    // Each fill kept the cursor inside its frame; watching the animation
    // leaves it where it was on the tile.
    ed.view.cursor_x = cursor_x;
    ed.view.cursor_y = cursor_y;
    fill_edit_buffer(ed, tile);
    ed.edit_buffer_lent = false;
    // The tile is as stored, or as it was before the changes the store's
    // question dropped: the step is the speed alone.
    restart_undo_step(ed);
    redraw_view(ed);
    if (preview.accepted) {
        set_attribute(ed, with_speed(ed.tiles.attribute[tile], preview.speed));
        ed.edit.state = EditState::edited;
    }
    return KeyUse::consumed;
}

KeyUse centre_offsets(Editor& ed) {
    if (ed.edit.width > k_screen_width || ed.edit.height > k_screen_height) {
        return KeyUse::passed;
    }
    show_status(ed, "Use arrows to change center");
    const uint32_t remembered = ed.tiles.attribute[ed.current_tile];
    draw_tile(ed, ed.current_tile, true);

    CentreMode mode{ed};
    uint8_t cross       = ed.colours.text;
    const uint8_t blink = ed.colours.background ^ ed.colours.text;
    // The word moves as the arrows and the mouse go. A signal that ends the
    // program meanwhile puts it back as Esc would, so that an archive written
    // for other changes holds the offsets the tile had.
    try {
        for (;;) {
            if (ed.platform.key_waiting()) {
                dispatch_key(k_centre_keys, mode, read_key_press(ed));
            }
            // The pass that read the ending key still takes the mouse's
            // motion, so that it does not reach the edit view's cursor
            // afterwards.
            follow_mouse(mode);
            draw_cross(ed, cross);
            cross ^= blink;
            if (mode.done) {
                break;
            }
            ed.platform.wait_retrace();
        }
    } catch (const EndSignal&) {
        ed.tiles.attribute[ed.current_tile] = remembered;
        throw;
    }

    clear_view_band(ed, ed.colours.background);
    clear_status_line(ed, ed.colours.status_background);
    const uint32_t moved                = ed.tiles.attribute[ed.current_tile];
    ed.tiles.attribute[ed.current_tile] = remembered;
    if (!mode.put_word_back) {
        set_attribute(ed, moved);
        ed.edit.state = EditState::edited;
    }
    draw_tile(ed, ed.current_tile, false);
    return KeyUse::consumed;
}

} // namespace tessery
