#include "platform/sdl/sdl_platform.h"

#include "platform/end_signal.h"
#include "platform/interval_timer.h"
#include "platform/sdl/quiet_stderr.h"
#include "platform/sdl/sdl_keyboard.h"
#include "platform/sdl/sdl_screen.h"
#include "platform/sdl/sdl_sound.h"
#include "platform/speaker.h"
#include "platform/vga.h"
#include "platform/window_title.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>

namespace tessery {

namespace {

using Clock = std::chrono::steady_clock;

// The adapter's vertical refresh in mode 0x13 and mode 3.
constexpr int64_t k_frames_per_second = 70;
constexpr int64_t k_nanoseconds       = 1'000'000'000;
// The longest an idle editor sleeps with nothing to wake it: long enough to
// cost nothing, short enough that a signal asking it to end (which need not
// cut the wait short) is seen at once.
constexpr auto k_longest_sleep = std::chrono::milliseconds(100);
// How long after the last sign of activity (input, a change of the picture,
// a look at the clock) a poll still waits only for the next frame, as polls
// on the adapter did: a loop that counts its polls keeps its pace.
constexpr auto k_awake_after_activity = std::chrono::seconds(2);

// Mouse motion counts for a move across the whole picture: the editor halves
// the counts, and 320 halved counts cross its 320-pixel screen.
constexpr double k_counts_per_picture_width = 640.0;

uint16_t button_bit(uint8_t sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT:
            return 1;
        case SDL_BUTTON_RIGHT:
            return 2;
        case SDL_BUTTON_MIDDLE:
            return 4;
        default:
            return 0;
    }
}

class SdlPlatform final : public Platform {
  public:
    SdlPlatform(std::unique_ptr<SdlScreen> screen, const SdlOptions& options)
        : screen_(std::move(screen)), start_(Clock::now()) {
        if (const char* home = std::getenv("HOME")) {
            user_home_ = home;
        }
        std::string reason;
        if (!options.mute && !sound_.open(reason)) {
            write_message("no sound: " + (reason.empty() ? "no audio device opens" : reason) +
                          "; going on muted");
        }
        SDL_StartTextInput();
        update_title();
        screen_->show(frame_);
    }

    ~SdlPlatform() override {
        sound_.close();
        if (display_lost()) {
            // Taking the window down waits for the server's word that it has
            // gone, which never comes: the program is ending, and the system
            // takes the window's resources back with it.
            static_cast<void>(screen_.release());
            return;
        }
        if (mouse_captured_) {
            SDL_SetRelativeMouseMode(SDL_FALSE);
        }
        screen_.reset();
        SDL_Quit();
    }

    void attach_display(const Vga& vga) override { vga_ = &vga; }

    bool key_waiting() override {
        throw_if_end_signal();
        handle_events();
        if (keyboard_.key_waiting()) {
            return true;
        }
        // A loop paced by retrace waits polls once between them; waiting
        // here as well would add a frame to each of its passes.
        if (frame_number(Clock::now()) == retrace_frame_) {
            return false;
        }
        idle();
        return keyboard_.key_waiting();
    }

    uint8_t read_key() override {
        throw_if_end_signal();
        handle_events();
        while (!keyboard_.key_waiting()) {
            idle();
            throw_if_end_signal();
        }
        return keyboard_.read_key();
    }

    uint8_t shift_state() override {
        handle_events();
        const SDL_Keymod modifiers = SDL_GetModState();
        uint8_t flags              = 0;
        if (modifiers & KMOD_RSHIFT) {
            flags |= 0x01;
        }
        if (modifiers & KMOD_LSHIFT) {
            flags |= 0x02;
        }
        return flags;
    }

    void mouse_reset() override {
        handle_events();
        motion_x_ = motion_y_ = 0.0;
    }

    MouseMotion mouse_motion() override {
        handle_events();
        // The counters are 16-bit; what does not fit is reported next time.
        // Fractions of a count stay for the next report too.
        MouseMotion m;
        const double x = std::clamp(std::trunc(motion_x_), -32768.0, 32767.0);
        const double y = std::clamp(std::trunc(motion_y_), -32768.0, 32767.0);
        m.dx           = static_cast<int16_t>(x);
        m.dy           = static_cast<int16_t>(y);
        motion_x_ -= x;
        motion_y_ -= y;
        return m;
    }

    uint16_t mouse_buttons() override {
        handle_events();
        return buttons_;
    }

    // A capture writes the speaker's gate twice for every run of the tile,
    // a million times for the largest one, so a write reads the clock only
    // when it goes to the interval timer.
    void port_out(uint16_t port, uint8_t value) override {
        speaker_.out(port, value);
        sound_.update(speaker_);
        if (IntervalTimer::takes(port)) {
            timer_.out(port, value, timer_clock());
        }
    }

    uint8_t port_in(uint16_t port) override { return speaker_.in(port); }

    uint32_t timer_ticks() override {
        clock_watched_ = true;
        last_activity_ = Clock::now();
        return static_cast<uint32_t>(timer_.ticks(timer_clock()));
    }

    void wait_retrace() override {
        handle_events();
        const uint64_t frame = frame_number(Clock::now());
        present();
        presented_frame_             = frame;
        const Clock::time_point next = frame_start(frame + 1);
        while (Clock::now() < next) {
            wait_for_events(next);
        }
        retrace_frame_ = frame + 1;
    }

    void write_stdout(std::string_view text) override {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }

    MemoryBlock allocate(size_t size_bytes) override { return allocate_zeroed(size_bytes); }

    void show_title_facts(const TitleFacts& facts) override {
        if (title_facts_ && title_facts_->facts() == facts) {
            return;
        }
        title_facts_.emplace(facts);
        update_title();
    }

    void write_message(std::string_view line) override {
        std::fflush(stdout);
        std::string text = "tessery: ";
        text.append(line);
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }

  private:
    // The time since the start in cycles of the interval timer's input
    // clock. Whole seconds and the nanoseconds beyond them are scaled apart
    // so that nothing overflows; the sum is still the exact whole number of
    // cycles.
    uint64_t timer_clock() const {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_).count();
        const uint64_t ns      = static_cast<uint64_t>(std::max<int64_t>(elapsed, 0));
        const uint64_t seconds = ns / k_nanoseconds;
        const uint64_t rest    = ns % k_nanoseconds;
        return seconds * IntervalTimer::k_input_hz +
               rest * IntervalTimer::k_input_hz / k_nanoseconds;
    }

    double seconds_since_start() const {
        return std::chrono::duration<double>(Clock::now() - start_).count();
    }

    // The moment a count of the timer's input clock is reached, rounded up
    // to whole nanoseconds; the inverse of timer_clock().
    Clock::time_point timer_moment(uint64_t cycles) const {
        const uint64_t seconds = cycles / IntervalTimer::k_input_hz;
        const uint64_t rest    = cycles % IntervalTimer::k_input_hz;
        const uint64_t ns =
            seconds * k_nanoseconds +
            (rest * k_nanoseconds + IntervalTimer::k_input_hz - 1) / IntervalTimer::k_input_hz;
        return start_ + std::chrono::nanoseconds(ns);
    }

    void update_title() {
        const TitleFacts facts = title_facts_ ? title_facts_->facts() : TitleFacts{};
        std::string title =
            window_title(title_facts_ ? &facts : nullptr, mouse_captured_, user_home_);
        if (title != title_shown_) {
            screen_->set_title(title);
            title_shown_ = std::move(title);
        }
    }

    // Frames begin at fixed times from the start, so that waiting for them
    // never drifts however late a wait returns.
    uint64_t frame_number(Clock::time_point t) const {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t - start_).count();
        return static_cast<uint64_t>(std::max<int64_t>(ns, 0)) * k_frames_per_second /
               k_nanoseconds;
    }

    Clock::time_point frame_start(uint64_t frame) const {
        // Rounded up, so that the frame number of this moment is frame.
        const uint64_t ns = (frame * k_nanoseconds + k_frames_per_second - 1) / k_frames_per_second;
        return start_ + std::chrono::nanoseconds(ns);
    }

    // With no key to hand: shows the picture if it changed (at most once a
    // frame) and sleeps. While the editor is busy, and for a moment after,
    // it sleeps until an event comes or the next frame begins. Once nothing
    // has happened for a while it sleeps until an event comes, or for a
    // caller that watches the clock (one that read the timer since the last
    // sleep) until the next tick is due: an editor waiting for a key then
    // composes nothing and wakes only to look for a signal asking it to end.
    void idle() {
        const Clock::time_point now = Clock::now();
        const uint64_t frame        = frame_number(now);
        if (picture_changed()) {
            last_activity_ = now;
        }
        bool unshown = picture_changed() || screen_->needs_painting();
        if (unshown && frame != presented_frame_) {
            present();
            presented_frame_ = frame;
            unshown          = false;
        }
        const bool awake       = unshown || now - last_activity_ < k_awake_after_activity;
        Clock::time_point wake = awake ? frame_start(frame + 1) : now + k_longest_sleep;
        if (clock_watched_) {
            clock_watched_ = false;
            wake           = std::min(wake, timer_moment(timer_.next_tick(timer_clock())));
        }
        sound_.rest(seconds_since_start());
        wait_for_events(wake);
    }

    bool picture_changed() const { return vga_ != nullptr && vga_->changes() != composed_changes_; }

    // The adapter's picture is composed only when it changed since the last
    // time; the window is painted when the picture differs from the one it
    // shows or its contents were lost.
    void present() {
        if (picture_changed()) {
            vga_->compose(frame_);
            composed_changes_ = vga_->changes();
            screen_->show(frame_);
        } else if (screen_->needs_painting()) {
            screen_->show(frame_);
        }
    }

    // Sleeps until an event arrives or the deadline passes, and handles what
    // came.
    void wait_for_events(Clock::time_point deadline) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            return;
        }
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(std::max<int64_t>(ms, 1))) != 0) {
            handle(event);
            handle_events();
        }
    }

    void handle_events() {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            handle(event);
        }
        keyboard_.events_handled();
    }

    void handle(const SDL_Event& event) {
        // Keys, the mouse and the window's own events: the editor is about
        // to do something.
        if (event.type == SDL_WINDOWEVENT ||
            (event.type >= SDL_KEYDOWN && event.type < SDL_JOYAXISMOTION)) {
            last_activity_ = Clock::now();
        }
        switch (event.type) {
            case SDL_QUIT:
                // Closing the window asks the editor to quit the way Esc
                // does; it then asks "Quit? (Y/N)" and saves as always.
                keyboard_.push_always(27);
                break;
            case SDL_KEYDOWN:
                key_down(event.key);
                break;
            case SDL_KEYUP:
                keyboard_.key_up(event.key);
                break;
            case SDL_TEXTINPUT:
                keyboard_.text_input(event.text.text);
                break;
            case SDL_MOUSEBUTTONDOWN:
                // The click that captures the mouse is not a click for the
                // editor: it only brings the mouse into the picture.
                if (!mouse_captured_) {
                    capture_mouse(true);
                } else {
                    buttons_ |= button_bit(event.button.button);
                }
                break;
            case SDL_MOUSEBUTTONUP:
                buttons_ &= ~button_bit(event.button.button);
                break;
            case SDL_MOUSEMOTION:
                if (mouse_captured_) {
                    const double scale =
                        k_counts_per_picture_width / screen_->picture_width_points();
                    motion_x_ += event.motion.xrel * scale;
                    motion_y_ += event.motion.yrel * scale;
                }
                break;
            case SDL_WINDOWEVENT:
                window_event(event.window);
                break;
            case SDL_RENDER_TARGETS_RESET:
                screen_->invalidate();
                break;
            case SDL_RENDER_DEVICE_RESET:
                screen_->textures_lost();
                break;
            default:
                break;
        }
    }

    void key_down(const SDL_KeyboardEvent& key) {
        const SDL_Scancode scancode = key.keysym.scancode;
        const uint16_t modifiers    = key.keysym.mod;
        const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
        if ((enter && (modifiers & KMOD_ALT)) || scancode == SDL_SCANCODE_F11) {
            if (key.repeat == 0) {
                screen_->toggle_fullscreen();
            }
            return;
        }
        if (scancode == SDL_SCANCODE_F10 && (modifiers & KMOD_CTRL)) {
            capture_mouse(false);
            return;
        }
        keyboard_.key_down(key);
    }

    void window_event(const SDL_WindowEvent& window) {
        switch (window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST:
                capture_mouse(false);
                keyboard_.release_all();
                break;
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_RESTORED:
                screen_->invalidate();
                break;
            default:
                break;
        }
    }

    void capture_mouse(bool capture) {
        if (capture == mouse_captured_) {
            return;
        }
        if (capture) {
            if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) {
                return;
            }
        } else {
            SDL_SetRelativeMouseMode(SDL_FALSE);
            buttons_ = 0;
        }
        mouse_captured_ = capture;
        update_title();
    }

    std::unique_ptr<SdlScreen> screen_;
    SdlKeyboard keyboard_;
    SdlSound sound_;
    Speaker speaker_;
    IntervalTimer timer_;
    const Vga* vga_ = nullptr;
    Frame frame_;
    Clock::time_point start_;
    uint64_t presented_frame_ = UINT64_MAX;
    // The frame at whose start the last retrace wait ended.
    uint64_t retrace_frame_ = UINT64_MAX;
    // The adapter's change count when the picture was last composed.
    uint64_t composed_changes_ = UINT64_MAX;
    // Whether the editor read the timer since the last idle sleep.
    bool clock_watched_ = false;
    Clock::time_point last_activity_;
    bool mouse_captured_ = false;
    double motion_x_     = 0.0;
    double motion_y_     = 0.0;
    uint16_t buttons_    = 0;
    std::optional<KeptTitleFacts> title_facts_;
    std::string title_shown_;
    std::string user_home_;
};

// SDL's offscreen and dummy video drivers (and the dummy one that reads
// evdev input) open "windows" that nobody sees; chosen because no display
// is there, they would leave the program waiting for keys that can never
// come. They are used only when asked for by name.
bool shows_a_window(std::string_view driver) {
    return driver != "offscreen" && driver != "dummy" && driver != "evdev";
}

bool set_in_environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Starts SDL's video on the first driver that can show a window, or gives
// the reason none can.
bool start_video(std::string& error) {
    // Display libraries print their own complaints while a driver is tried
    // that finds no display.
    QuietStandardError quiet;
    if (set_in_environment("SDL_VIDEODRIVER")) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            return true;
        }
        error = SDL_GetError();
        return false;
    }
    std::string x11_error;
    std::string wayland_error;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (driver == nullptr || !shows_a_window(driver)) {
            continue;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            return true;
        }
        const std::string_view name                                             = driver;
        (name == "x11" ? x11_error : name == "wayland" ? wayland_error : error) = SDL_GetError();
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    // SDL's own word for a display that did not open is only that the driver
    // is "not available"; anything more it says is worth passing on.
    auto because = [](const std::string& sdl_error) {
        return sdl_error.empty() || sdl_error.ends_with("not available") ? std::string()
                                                                         : " (" + sdl_error + ")";
    };
    if (set_in_environment("DISPLAY")) {
        error = "the X display " + std::string(std::getenv("DISPLAY")) + " does not answer" +
                because(x11_error);
    } else if (set_in_environment("WAYLAND_DISPLAY")) {
        error = "the Wayland display " + std::string(std::getenv("WAYLAND_DISPLAY")) +
                " does not answer" + because(wayland_error);
    } else {
        error = "there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    }
    return false;
}

} // namespace

std::unique_ptr<Platform> make_sdl_platform(const SdlOptions& options, std::string& error) {
    // The window is the editor's screen, not a game's: let the screen saver
    // and the desktop compositor go on as usual.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Interrupt, hang-up and termination are the program's own to handle
    // (it keeps the work, then ends); SDL would otherwise turn them into a
    // close of the window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_EVENTS) != 0 || !start_video(error)) {
        if (error.empty()) {
            error = SDL_GetError();
        }
        SDL_Quit();
        return nullptr;
    }
    auto screen = SdlScreen::open(error);
    if (!screen) {
        SDL_Quit();
        return nullptr;
    }
    return std::make_unique<SdlPlatform>(std::move(screen), options);
}

} // namespace tessery
