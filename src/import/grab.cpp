/*
 * Turns a chosen rectangle into edit-buffer pixels: a rectangle with no width or height is first
 * grown over the picture's pixels, the result is clipped to the surface, and what is left goes
 * through the colour map. All state lives in the Editor passed in.
 */
#include "import/grab.h"

#include "import/grab_geometry.h"

#include "platform/speaker_tone.h"

#include <algorithm>

namespace tessery {

namespace {} // namespace

Size grab_picture_size(const Editor& ed) {
    return {std::min<int32_t>(ed.import.picture.width, k_surface_columns),
            std::min<int32_t>(ed.import.picture.height, k_surface_rows)};
}

void lower_picture_size_to_surface(Editor& ed) {
    const Size size          = grab_picture_size(ed);
    ed.import.picture.width  = size.width;
    ed.import.picture.height = size.height;
}

uint8_t grab_surface_pixel(const Editor& ed, int x, int y) {
    if (x < 0 || y < 0 || x >= k_surface_columns || y >= k_surface_rows) {
        return 255;
    }
    return ed.import.picture.at(x, y);
}

Rect grab_rectangle(const Editor& ed, const Rect& chosen) {
    Rect r = chosen;
    if (is_grab_point(chosen)) {
        // Growth reads the picture's colours before the map, so 255 bounds the object whatever the
        // map makes of it.
        r = grow_point_grab({chosen.left, chosen.top}, grab_picture_size(ed),
                            [&](int x, int y) { return grab_surface_pixel(ed, x, y); });
    }
    return r.intersected({0, 0, k_surface_columns, k_surface_rows});
}

bool grab_into_edit_buffer(Editor& ed, const Rect& chosen) {
    const Rect r = grab_rectangle(ed, chosen);
    if (r.empty()) {
        return false;
    }
    EditBuffer& eb   = ed.edit;
    eb.width         = r.width();
    eb.height        = r.height();
    ed.view.cursor_x = eb.width / 2;
    ed.view.cursor_y = eb.height / 2;
    for (int i = 0; i < eb.height; ++i) {
        for (int j = 0; j < eb.width; ++j) {
            // grab_rectangle has clipped r, so the 255 returned off the surface never reaches the
            // map here.
            eb.at(j, i) = ed.import.colour_map[grab_surface_pixel(ed, r.left + j, r.top + i)];
        }
    }
    eb.state = EditState::edited;
    return true;
}

void start_grab_tone(Editor& ed) {
    // The channel is programmed before the speaker is switched on, so the tone starts at its own
    // pitch.
    program_speaker_tone(ed.platform);
    switch_speaker(ed.platform, true);
}

void stop_grab_tone(Editor& ed) {
    switch_speaker(ed.platform, false);
}

} // namespace tessery
