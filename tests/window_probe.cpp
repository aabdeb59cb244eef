// tessery-window-probe: the SDL front end on its own, for the window tests.
//
//   tessery-window-probe            opens the window with a test picture and
//                                   reports on standard output what it reads
//   tessery-window-probe --close ID asks X window ID to close, as a window
//                                   manager's close button does
//   tessery-window-probe --unfocus  takes the keyboard focus from every
//                                   window, as switching to another does
//   tessery-window-probe --wm       ends with status 0 when a window manager
//                                   that follows the desktop's hints runs
//   tessery-window-probe --min-size ID  prints the smallest size X window ID
//                                   asks its window manager for: "W H"
//   tessery-window-probe --run-time PID  prints the nanoseconds of processor
//                                   time process PID has used, all its
//                                   threads together (ended ones too)
//
// Reports, one a line: "ready" once the window shows; "key CODE shift FLAGS"
// for every code read; after the key m "mouse DX DY buttons B" (the motion
// counted since the last m, and the buttons held); after t "ticks N"; after
// x the text screen shows, after g the picture again; after b the speaker
// sounds the editor's tone (divisor 4112, about 290 Hz) for half a second,
// after c it is switched on and at once off again (a click). After p it polls
// for a key 70 times, after r it makes 35 passes of a poll and two retrace
// waits (the browser's idle pass), and reports "polled N" or "paced N", the
// ticks they took (a key typed meanwhile ends them early). Esc followed by y
// ends it with "bye" and status 0. Channel 0 of the interval timer is
// programmed at the start as the animation preview programs it (divisor
// 9942), so the ticks come about 120 a second.
//
// The picture, 320 by 200 (rows shown twice), in colours of its own:
//   a border of colour 1 (white) around the whole screen,
//   rows 8 to 99, columns 8 to 151: colour 2 (red) in bands of 4 rows
//     alternating with colour 3 (green),
//   rows 8 to 99, columns 168 to 311: columns alternating colour 4 (blue)
//     and colour 5 (yellow), one pixel each, starting with blue,
//   rows 108 to 191, columns 8 to 311: colour 6 (grey).

#include "platform/sdl/sdl_platform.h"
#include "platform/vga.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>

namespace {

using tessery::Vga;

int close_window(const char* id_text) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "tessery-window-probe: cannot open the display\n");
        return 1;
    }
    const Window window = std::strtoul(id_text, nullptr, 0);
    XEvent event{};
    event.xclient.type         = ClientMessage;
    event.xclient.window       = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format       = 32;
    event.xclient.data.l[0]    = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1]    = CurrentTime;
    const Status sent          = XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return sent != 0 ? 0 : 1;
}

int take_focus() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "tessery-window-probe: cannot open the display\n");
        return 1;
    }
    XSetInputFocus(display, None, RevertToNone, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

// A window manager of the desktop's hints names a window of its own on the
// root window, and names it on that window too.
int window_manager_runs() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "tessery-window-probe: cannot open the display\n");
        return 2;
    }
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    auto named       = [&](Window window) {
        Atom type           = None;
        int format          = 0;
        unsigned long size  = 0;
        unsigned long left  = 0;
        unsigned char* data = nullptr;
        Window found        = 0;
        if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format,
                                     &size, &left, &data) == Success &&
            data != nullptr && size == 1) {
            found = *reinterpret_cast<Window*>(data);
        }
        if (data != nullptr) {
            XFree(data);
        }
        return found;
    };
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Window manager = named(DefaultRootWindow(display));
    const bool runs      = manager != 0 && named(manager) == manager;
    XCloseDisplay(display);
    return runs ? 0 : 1;
}

int print_minimum_size(const char* id_text) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "tessery-window-probe: cannot open the display\n");
        return 1;
    }
    XSizeHints hints{};
    long supplied = 0;
    const bool found =
        XGetWMNormalHints(display, std::strtoul(id_text, nullptr, 0), &hints, &supplied) != 0 &&
        (hints.flags & PMinSize) != 0;
    XCloseDisplay(display);
    if (!found) {
        std::printf("none\n");
        return 1;
    }
    std::printf("%d %d\n", hints.min_width, hints.min_height);
    return 0;
}

void put_pixel(Vga& vga, int x, int y, uint8_t colour) {
    constexpr int k_line_bytes                 = 80;
    vga.plane(x & 3)[y * k_line_bytes + x / 4] = colour;
}

void fill(Vga& vga, int x1, int y1, int x2, int y2, uint8_t colour) {
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            put_pixel(vga, x, y, colour);
        }
    }
}

void show_picture(Vga& vga) {
    vga.set_mode(0x13);
    // Unchained planes, byte addressing, 320 pixels (80 bytes) a row.
    vga.write_register(tessery::vga_port::k_sequencer_index, 0x04, 0x06);
    vga.write_register(tessery::vga_port::k_crtc_index, 0x14, 0x00);
    vga.write_register(tessery::vga_port::k_crtc_index, 0x17, 0xE3);
    vga.write_register(tessery::vga_port::k_crtc_index, 0x13, 40);
    for (int p = 0; p < 4; ++p) {
        std::memset(vga.plane(p), 0, Vga::k_plane_bytes);
    }

    std::array<uint8_t, 768> palette{};
    const uint8_t colours[7][3] = {{0, 0, 0},  {63, 63, 63}, {63, 0, 0},  {0, 63, 0},
                                   {0, 0, 63}, {63, 63, 0},  {32, 32, 32}};
    for (int i = 0; i < 7; ++i) {
        std::memcpy(&palette[3 * i], colours[i], 3);
    }
    vga.load_palette(palette.data());

    fill(vga, 0, 0, 319, 0, 1);
    fill(vga, 0, 199, 319, 199, 1);
    fill(vga, 0, 0, 0, 199, 1);
    fill(vga, 319, 0, 319, 199, 1);
    for (int y = 8; y <= 99; ++y) {
        fill(vga, 8, y, 151, y, ((y - 8) / 4) % 2 == 0 ? 2 : 3);
        for (int x = 168; x <= 311; ++x) {
            put_pixel(vga, x, y, (x - 168) % 2 == 0 ? 4 : 5);
        }
    }
    fill(vga, 8, 108, 311, 191, 6);
}

void set_tone(tessery::Platform& platform) {
    platform.port_out(0x43, 0xB6);
    platform.port_out(0x42, 0x10);
    platform.port_out(0x42, 0x10);
}

void speaker(tessery::Platform& platform, bool on) {
    const uint8_t gate = platform.port_in(0x61);
    platform.port_out(0x61, on ? gate | 3 : gate & ~3);
}

void show_text(Vga& vga) {
    vga.set_mode(3);
    // A font of hollow boxes, so that every cell written is seen.
    std::array<uint8_t, 1024> font{};
    for (int c = 33; c < 127; ++c) {
        const uint8_t rows[8] = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
        std::memcpy(&font[c * 8], rows, 8);
    }
    vga.set_text_font(font.data());
    // No cursor: only the text is lit.
    vga.write_register(tessery::vga_port::k_crtc_index, 0x0A, 0x20);
    vga.teletype("Text screen");
}

// The process's own processor clock, which the kernel keeps to the
// nanosecond for the whole process; the user and system times of
// /proc/PID/stat come in clock ticks of 10 ms.
int print_run_time(const char* pid_text) {
    clockid_t clock;
    timespec time{};
    if (clock_getcpuclockid(static_cast<pid_t>(std::atol(pid_text)), &clock) != 0 ||
        clock_gettime(clock, &time) != 0) {
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--close") == 0) {
        return close_window(argv[2]);
    }
    if (argc == 2 && std::strcmp(argv[1], "--unfocus") == 0) {
        return take_focus();
    }
    if (argc == 3 && std::strcmp(argv[1], "--min-size") == 0) {
        return print_minimum_size(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "--run-time") == 0) {
        return print_run_time(argv[2]);
    }
    if (argc == 2 && std::strcmp(argv[1], "--wm") == 0) {
        return window_manager_runs();
    }
    tessery::SdlOptions options;
    options.mute = argc == 2 && std::strcmp(argv[1], "--mute") == 0;
    std::string error;
    auto platform = tessery::make_sdl_platform(options, error);
    if (!platform) {
        std::fprintf(stderr, "tessery-window-probe: %s\n", error.c_str());
        return 1;
    }
    platform->port_out(0x43, 0x36);
    platform->port_out(0x40, 0xD6);
    platform->port_out(0x40, 0x26);
    Vga vga;
    show_picture(vga);
    platform->attach_display(vga);
    platform->wait_retrace();
    std::printf("ready\n");
    std::fflush(stdout);

    long motion_x    = 0;
    long motion_y    = 0;
    uint16_t buttons = 0;
    uint8_t previous = 0;
    for (;;) {
        const tessery::MouseMotion motion = platform->mouse_motion();
        motion_x += motion.dx;
        motion_y += motion.dy;
        buttons = platform->mouse_buttons();
        if (!platform->key_waiting()) {
            continue;
        }
        const uint8_t code = platform->read_key();
        std::printf("key %d shift %d\n", code, platform->shift_state());
        if (code == 'm') {
            std::printf("mouse %ld %ld buttons %d\n", motion_x, motion_y, buttons);
            motion_x = motion_y = 0;
        } else if (code == 't') {
            std::printf("ticks %u\n", platform->timer_ticks());
        } else if (code == 'x') {
            show_text(vga);
        } else if (code == 'g') {
            show_picture(vga);
        } else if (code == 'b') {
            set_tone(*platform);
            speaker(*platform, true);
            for (int frame = 0; frame < 35; ++frame) {
                platform->wait_retrace();
            }
            speaker(*platform, false);
        } else if (code == 'p' || code == 'r') {
            const uint32_t start = platform->timer_ticks();
            for (int pass = 0; pass < (code == 'p' ? 70 : 35); ++pass) {
                if (platform->key_waiting()) {
                    break;
                }
                if (code == 'r') {
                    platform->wait_retrace();
                    platform->wait_retrace();
                }
            }
            std::printf("%s %u\n", code == 'p' ? "polled" : "paced",
                        platform->timer_ticks() - start);
        } else if (code == 'c') {
            speaker(*platform, true);
            speaker(*platform, false);
        } else if (code == 'y' && previous == 27) {
            std::printf("bye\n");
            return 0;
        }
        std::fflush(stdout);
        previous = code;
    }
}
