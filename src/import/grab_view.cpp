#include "import/grab_view.h"

#include "edit/mouse.h"
#include "import/grab.h"
#include "import/grab_geometry.h"
#include "import/palette_adoption.h"
#include "platform/keys.h"
#include "screen/display.h"
#include "screen/key_bindings.h"
#include "screen/keyboard.h"
#include "screen/prompts.h"

namespace tessery {

namespace {

// The view's state while it runs.
struct GrabView {
    GrabView(Editor& editor, Size picture_size) : ed(editor), picture(picture_size) {}

    Editor& ed;
    Size picture;
    GrabFrame frame;
    uint8_t frame_colour = 0;
    // Whether a mouse button was down at the last mouse poll: the arrows
    // then size the frame instead of moving it.
    bool button = false;
    Point scroll;
    // The key that ends the view, once read: Enter, Space, Esc, o or O.
    std::optional<uint8_t> exit_key;
    std::string message;
};

uint8_t random_colour(Editor& ed) {
    return static_cast<uint8_t>(ed.random.next() % 256);
}

// Drawn by exclusive-or, so that drawing it again in the same colour takes
// it away.
void draw_frame(GrabView& v) {
    const Rect& r = v.frame.rect;
    xor_frame(v.ed, r.left, r.top, r.right - 1, r.bottom - 1, v.frame_colour);
}

void draw_question(GrabView& v) {
    draw_text(v.ed, v.scroll.x, v.scroll.y, v.frame_colour, k_text_xor, k_palette_question);
}

// The frame flickers through random colours, one every two retraces.
void flash_frame(GrabView& v) {
    draw_frame(v);
    v.ed.platform.wait_retrace();
    v.frame_colour = random_colour(v.ed);
    draw_frame(v);
    v.ed.platform.wait_retrace();
}

// The question flashes the same way until y or n answers it; no other key
// ends it.
KeyUse ask_palette_question(GrabView& v, KeyPress) {
    Editor& ed = v.ed;
    draw_frame(v);
    draw_question(v);
    std::optional<bool> answer;
    while (!answer) {
        draw_question(v);
        ed.platform.wait_retrace();
        v.frame_colour = random_colour(ed);
        draw_question(v);
        ed.platform.wait_retrace();
        if (ed.platform.key_waiting()) {
            answer = yes_no_answer(read_key_press(ed), EscAnswers::ignored);
        }
    }
    draw_question(v);
    draw_frame(v);
    if (*answer) {
        const PaletteAdoption adopted = adopt_picture_palette(ed);
        if (!adopted.adopted) {
            v.message = adopted.message;
        }
    }
    return KeyUse::consumed;
}

KeyUse move_by_arrow(GrabView& v, KeyPress k) {
    draw_frame(v);
    arrow_moves_frame(v.frame, k.code, v.button, v.picture);
    draw_frame(v);
    return KeyUse::consumed;
}

KeyUse leave(GrabView& v, KeyPress k) {
    v.exit_key = k.code;
    return KeyUse::finished;
}

// clang-format off
constexpr KeyBinding<GrabView, KeyPress> k_grab_view_keys[] = {
    {"p, P",                  ordinary_keys({'p', 'P'}),                                 ask_palette_question},
    {"Left, Right, Up, Down", extended_keys({key::k_left, key::k_right, key::k_up, key::k_down}), move_by_arrow},
    {"Enter, Space, Esc",     ordinary_keys({key::k_enter, key::k_space, key::k_esc}),   leave},
    {"o, O",                  ordinary_keys({'o', 'O'}),                                 leave},
};
// clang-format on

// The mouse moves the frame, or with a button held its bottom-right corner,
// by the driver's counts halved.
void poll_grab_mouse(GrabView& v) {
    const MouseMotion motion = v.ed.platform.mouse_motion();
    v.button                 = v.ed.platform.mouse_buttons() != 0;
    const int dx             = halve_motion(motion.dx);
    const int dy             = halve_motion(motion.dy);
    if (dx == 0 && dy == 0) {
        return;
    }
    draw_frame(v);
    mouse_moves_frame(v.frame, dx, dy, v.button, v.picture);
    draw_frame(v);
}

void scroll_to_frame(GrabView& v) {
    v.scroll = grab_scroll(v.frame.scroll_centre, v.picture);
    set_display_start(v.ed, static_cast<uint32_t>(v.scroll.x + k_surface_columns * v.scroll.y));
}

} // namespace

GrabViewResult grab_view(Editor& ed, const std::optional<Rect>& previous) {
    // The whole screen shows the surface from its top-left corner.
    no_split_screen_setup(ed);
    set_display_start(ed, 0);
    lower_picture_size_to_surface(ed);

    GrabView v(ed, grab_picture_size(ed));
    v.frame.rect          = start_rectangle(previous, v.picture, {ed.edit.width, ed.edit.height});
    v.frame.scroll_centre = rectangle_centre(v.frame.rect);
    v.frame_colour        = random_colour(ed);
    draw_frame(v);

    while (!v.exit_key) {
        if (!ed.platform.key_waiting()) {
            flash_frame(v);
        }
        if (ed.platform.key_waiting()) {
            dispatch_key(k_grab_view_keys, v, read_key_press(ed));
        }
        poll_grab_mouse(v);
        scroll_to_frame(v);
    }

    draw_frame(v);
    GrabViewResult result;
    result.message = std::move(v.message);
    switch (*v.exit_key) {
        case key::k_esc:
            return result;
        case key::k_space:
            for (int i = 0; i < 256; ++i) {
                ed.import.colour_map[i] = static_cast<uint8_t>(i);
            }
            break;
        case 'o':
        case 'O':
            v.frame.rect = centre_point(v.frame.rect);
            break;
        default:
            break;
    }
    result.grab = v.frame.rect;
    return result;
}

} // namespace tessery
