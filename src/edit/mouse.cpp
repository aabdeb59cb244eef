#include "edit/mouse.h"

namespace tessery {

void poll_mouse(Editor& ed) {
    // The motion and buttons are read on every pass so that the driver's
    // counters never pile up; moving and painting with them comes with the
    // pixel commands.
    MouseMotion m = ed.platform.mouse_motion();
    ed.mouse_dx = m.dx;
    ed.mouse_dy = m.dy;
    ed.mouse_buttons = ed.platform.mouse_buttons();
}

} // namespace tessery
