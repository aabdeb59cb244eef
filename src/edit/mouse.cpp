#include "edit/mouse.h"

#include "edit/undo.h"
#include "screen/edit_view.h"

namespace tessery {

void poll_mouse(Editor& ed) {
    // The counters are read on every pass so that they never pile up, even
    // while the tile is empty.
    const MouseMotion motion = ed.platform.mouse_motion();
    ed.mouse_dx              = motion.dx;
    ed.mouse_dy              = motion.dy;
    ed.mouse_buttons         = ed.platform.mouse_buttons();
    // A stroke from the press of a button to its release is one step.
    follow_stroke(ed, ed.mouse_buttons > 0);

    // An empty tile has no pixel for the cursor to stand on or to paint.
    EditBuffer& eb = ed.edit;
    if (eb.width <= 0 || eb.height <= 0) {
        return;
    }

    View& v      = ed.view;
    const int dx = halve_motion(motion.dx);
    const int dy = halve_motion(motion.dy);
    if (dx != 0 || dy != 0) {
        hide_cursor(ed);
        ed.tools.line_start_x = v.cursor_x;
        ed.tools.line_start_y = v.cursor_y;
        const Point moved = clamp_to_tile({v.cursor_x + dx, v.cursor_y + dy}, eb.width, eb.height);
        v.cursor_x        = moved.x;
        v.cursor_y        = moved.y;
        show_cursor(ed);
    }

    if (ed.mouse_buttons > 0) {
        const Point end{v.cursor_x, v.cursor_y};
        visit_stroke({ed.tools.line_start_x, ed.tools.line_start_y}, end, [&](Point p) {
            // The line start may have been recorded on a larger tile; what
            // of the stroke lies beyond this one is not painted.
            if (!eb.contains(p.x, p.y)) {
                return;
            }
            eb.at(p.x, p.y) = ed.current_colour;
            v.cursor_x      = p.x;
            v.cursor_y      = p.y;
            plot_cursor(ed, ed.current_colour);
        });
        // The view stays where the stroke's last point put it: the next plot
        // of the cursor brings it back to the end point.
        v.cursor_x = end.x;
        v.cursor_y = end.y;
        eb.state   = EditState::edited;
    }
}

} // namespace tessery
