#include "platform/sdl/sdl_screen.h"

#include "platform/end_signal.h"
#include "platform/frame_changes.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace tessery {

namespace {

constexpr const char* k_title = "Tessery";

// The opening size: the largest whole multiple of 320 by 240 that leaves a
// tenth of the usable desktop free, at least 640 by 480 where that fits.
void opening_size(int& width, int& height) {
    SDL_Rect usable{0, 0, 1280, 1024};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
        usable = SDL_Rect{0, 0, 1280, 1024};
    }
    int multiple = std::min(usable.w * 9 / 10 / 320, usable.h * 9 / 10 / 240);
    multiple     = std::max(multiple, 1);
    width        = 320 * multiple;
    height       = 240 * multiple;
}

// A 6-bit DAC value as the 8-bit intensity the monitor showed for it.
uint32_t dac_to_argb(const Rgb666& c) {
    auto expand = [](uint8_t v) {
        return static_cast<uint32_t>(((v & 63) << 2) | ((v & 63) >> 4));
    };
    return 0xFF000000u | expand(c.r) << 16 | expand(c.g) << 8 | expand(c.b);
}

int ceil_div(int a, int b) {
    return (a + b - 1) / b;
}

// Xlib ends the program when its connection to the X server breaks (the
// server ended, a forwarded connection dropped), in the middle of whatever
// call found it out, and the unsaved work with it: its own handler of the
// break says so and exits. Taken as a hang-up instead: Xlib goes on with
// the connection marked lost, its calls on it do nothing, and the next poll
// keeps the work and ends the program, saying why.
int broken_display(::Display*) {
    return 0;
}

void lost_display(::Display*, void*) {
    note_lost_display();
}

void watch_display_connection(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
        info.info.x11.display != nullptr) {
        XSetIOErrorHandler(broken_display);
        XSetIOErrorExitHandler(info.info.x11.display, lost_display, nullptr);
    }
}

} // namespace

SDL_Rect picture_rectangle(int width, int height) {
    SDL_Rect r{0, 0, width, height};
    if (static_cast<long>(width) * 3 > static_cast<long>(height) * 4) {
        r.w = static_cast<int>((static_cast<long>(height) * 4 + 1) / 3);
    } else {
        r.h = static_cast<int>((static_cast<long>(width) * 3 + 2) / 4);
    }
    r.w = std::min(r.w, width);
    r.h = std::min(r.h, height);
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    return r;
}

std::unique_ptr<SdlScreen> SdlScreen::open(std::string& error) {
    int width  = 0;
    int height = 0;
    opening_size(width, height);
    SDL_Window* window =
        SDL_CreateWindow(k_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    // No vertical sync: the frames are paced by the adapter's own 70 Hz, and
    // a present that waited for a 60 Hz display would break that pace.
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (renderer == nullptr) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr) {
        error = SDL_GetError();
        SDL_DestroyWindow(window);
        return nullptr;
    }
    // The smallest window the picture is worth looking at in. (Set once the
    // renderer is there: making an OpenGL renderer makes the window anew,
    // and the new one would not ask its window manager for the limit.)
    SDL_SetWindowMinimumSize(window, 320, 240);
    watch_display_connection(window);
    return std::unique_ptr<SdlScreen>(new SdlScreen(window, renderer));
}

SdlScreen::SdlScreen(SDL_Window* window, SDL_Renderer* renderer)
    : window_(window), renderer_(renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        max_texture_width_  = info.max_texture_width;
        max_texture_height_ = info.max_texture_height;
    }
    targets_supported_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
}

SdlScreen::~SdlScreen() {
    textures_lost();
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
}

void SdlScreen::textures_lost() {
    if (enlargement_ != nullptr) {
        SDL_DestroyTexture(enlargement_);
        enlargement_ = nullptr;
    }
    if (source_ != nullptr) {
        SDL_DestroyTexture(source_);
        source_ = nullptr;
    }
    enlargement_width_ = enlargement_height_ = 0;
    shown_                                   = Frame{};
    stale_                                   = SDL_Rect{};
    painted_                                 = false;
}

bool SdlScreen::show(const Frame& frame) {
    const bool same = frame.width == shown_.width && frame.height == shown_.height &&
                      frame.palette == shown_.palette && frame.pixels == shown_.pixels;
    if (!same && !upload(frame)) {
        return true;
    }
    if (!same || !painted_) {
        paint();
    }
    return !same;
}

bool SdlScreen::upload(const Frame& frame) {
    const bool has_picture = frame.width > 0 && frame.height > 0 &&
                             frame.pixels.size() >= static_cast<size_t>(frame.width) * frame.height;
    if (!has_picture) {
        if (source_ != nullptr) {
            SDL_DestroyTexture(source_);
            source_ = nullptr;
        }
        shown_ = frame;
        return true;
    }
    int texture_width  = 0;
    int texture_height = 0;
    if (source_ != nullptr) {
        SDL_QueryTexture(source_, nullptr, nullptr, &texture_width, &texture_height);
    }
    const bool new_texture =
        source_ == nullptr || texture_width != frame.width || texture_height != frame.height;
    if (new_texture) {
        if (source_ != nullptr) {
            SDL_DestroyTexture(source_);
        }
        source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
        if (source_ == nullptr) {
            return false;
        }
        SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(source_, SDL_BLENDMODE_NONE);
    }

    std::array<uint32_t, 256> colours{};
    for (size_t i = 0; i < colours.size(); ++i) {
        colours[i] = dac_to_argb(frame.palette[i]);
    }
    // Only what changed is converted and sent: a blinking frame changes a
    // few dozen scan lines of a cell's width at each retrace.
    const Rect area =
        new_texture ? Rect{0, 0, frame.width, frame.height} : changed_area(shown_, frame);
    const SDL_Rect changed{area.left, area.top, area.width(), area.height()};
    if (!SDL_RectEmpty(&changed)) {
        void* texels = nullptr;
        int pitch    = 0;
        if (SDL_LockTexture(source_, &changed, &texels, &pitch) != 0) {
            return false;
        }
        for (int y = 0; y < changed.h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texels) +
                                                    static_cast<ptrdiff_t>(y) * pitch);
            const uint8_t* pixel =
                frame.pixels.data() + static_cast<size_t>(changed.y + y) * frame.width + changed.x;
            for (int x = 0; x < changed.w; ++x) {
                row[x] = colours[pixel[x]];
            }
        }
        SDL_UnlockTexture(source_);
        SDL_UnionRect(&stale_, &changed, &stale_);
    }
    shown_ = frame;
    return true;
}

SDL_Texture* SdlScreen::enlargement(const SDL_Rect& target) {
    if (!targets_supported_) {
        return nullptr;
    }
    // Whole-number factors that reach the rectangle's size or just pass it:
    // the linear pass then only shrinks, by less than half, and stays sharp;
    // where the rectangle is an exact multiple it copies texel for texel.
    const int frame_width  = shown_.width;
    const int frame_height = shown_.height;
    int x_factor           = std::max(1, ceil_div(target.w, frame_width));
    int y_factor           = std::max(1, ceil_div(target.h, frame_height));
    if (max_texture_width_ > 0) {
        x_factor = std::clamp(max_texture_width_ / frame_width, 1, x_factor);
    }
    if (max_texture_height_ > 0) {
        y_factor = std::clamp(max_texture_height_ / frame_height, 1, y_factor);
    }
    const int width  = x_factor * frame_width;
    const int height = y_factor * frame_height;
    if (enlargement_ != nullptr && width == enlargement_width_ && height == enlargement_height_) {
        return enlargement_;
    }
    if (enlargement_ != nullptr) {
        SDL_DestroyTexture(enlargement_);
    }
    enlargement_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     width, height);
    if (enlargement_ == nullptr) {
        enlargement_width_ = enlargement_height_ = 0;
        return nullptr;
    }
    SDL_SetTextureScaleMode(enlargement_, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(enlargement_, SDL_BLENDMODE_NONE);
    enlargement_width_  = width;
    enlargement_height_ = height;
    stale_              = SDL_Rect{0, 0, frame_width, frame_height};
    return enlargement_;
}

void SdlScreen::paint() {
    int output_width  = 0;
    int output_height = 0;
    drawable_size(output_width, output_height);

    SDL_Texture* enlarged = nullptr;
    SDL_Rect target{};
    if (source_ != nullptr && output_width > 0 && output_height > 0) {
        target   = picture_rectangle(output_width, output_height);
        enlarged = enlargement(target);
        if (enlarged != nullptr && !SDL_RectEmpty(&stale_)) {
            // The enlargement keeps what it was drawn with; only the part
            // of the frame that changed since is drawn into it again, each
            // texel becoming the same block of texels as in a whole pass.
            const int x_factor = enlargement_width_ / shown_.width;
            const int y_factor = enlargement_height_ / shown_.height;
            const SDL_Rect enlarged_stale{stale_.x * x_factor, stale_.y * y_factor,
                                          stale_.w * x_factor, stale_.h * y_factor};
            if (SDL_SetRenderTarget(renderer_, enlarged) != 0 ||
                SDL_RenderCopy(renderer_, source_, &stale_, &enlarged_stale) != 0) {
                enlarged = nullptr;
            } else {
                stale_ = SDL_Rect{};
            }
            SDL_SetRenderTarget(renderer_, nullptr);
        }
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    if (source_ != nullptr && target.w > 0 && target.h > 0) {
        // The picture is opaque and covers its rectangle: only the bars
        // beside it, or above and below it, are painted black.
        const int right_x                  = target.x + target.w;
        const int bottom_y                 = target.y + target.h;
        const std::array<SDL_Rect, 4> bars = {
            SDL_Rect{0, 0, target.x, output_height},
            SDL_Rect{right_x, 0, output_width - right_x, output_height},
            SDL_Rect{target.x, 0, target.w, target.y},
            SDL_Rect{target.x, bottom_y, target.w, output_height - bottom_y}};
        for (const SDL_Rect& bar : bars) {
            if (!SDL_RectEmpty(&bar)) {
                SDL_RenderFillRect(renderer_, &bar);
            }
        }
        SDL_RenderCopy(renderer_, enlarged != nullptr ? enlarged : source_, nullptr, &target);
    } else {
        SDL_RenderClear(renderer_);
    }
    SDL_RenderPresent(renderer_);
    painted_ = true;
}

namespace {

// The X11 connection and window behind an SDL window; false on any other
// system.
bool x11_window(SDL_Window* window, ::Display*& display, ::Window& x_window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    display  = info.info.x11.display;
    x_window = info.info.x11.window;
    return display != nullptr && x_window != 0;
}

// Asking about a window that has gone raises an X error, which is taken as
// no answer rather than the end of the program.
int ignore_x_error(::Display*, XErrorEvent*) {
    return 0;
}

// The atoms a window property lists.
std::vector<Atom> atom_list(::Display* display, ::Window window, Atom property) {
    std::vector<Atom> atoms;
    Atom type           = None;
    int format          = 0;
    unsigned long size  = 0;
    unsigned long left  = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 4096, False, XA_ATOM, &type, &format,
                           &size, &left, &data) == Success &&
        data != nullptr) {
        if (type == XA_ATOM && format == 32) {
            const auto* values = reinterpret_cast<const Atom*>(data);
            atoms.assign(values, values + size);
        }
    }
    if (data != nullptr) {
        XFree(data);
    }
    return atoms;
}

// The window a window property names, or 0.
::Window window_property(::Display* display, ::Window window, Atom property) {
    Atom type           = None;
    int format          = 0;
    unsigned long size  = 0;
    unsigned long left  = 0;
    unsigned char* data = nullptr;
    ::Window named      = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &size,
                           &left, &data) == Success &&
        data != nullptr && type == XA_WINDOW && format == 32 && size == 1) {
        named = *reinterpret_cast<const ::Window*>(data);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return named;
}

} // namespace

bool SdlScreen::window_manager_does_fullscreen() const {
    ::Display* display = nullptr;
    ::Window x_window  = 0;
    if (!x11_window(window_, display, x_window)) {
        // Wayland compositors and the other systems always carry it out.
        return true;
    }
    // A window manager that follows the desktop's window manager hints names
    // a window of its own on the root window and on that window itself, and
    // lists the hints it carries out; a manager that has ended leaves its
    // root window properties behind, naming a window that is gone.
    const Atom check      = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom supported  = XInternAtom(display, "_NET_SUPPORTED", False);
    const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    const ::Window root   = DefaultRootWindow(display);

    XSync(display, False);
    auto* previous         = XSetErrorHandler(ignore_x_error);
    const ::Window manager = window_property(display, root, check);
    const bool alive       = manager != 0 && window_property(display, manager, check) == manager;
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!alive) {
        return false;
    }
    const std::vector<Atom> hints = atom_list(display, root, supported);
    return std::find(hints.begin(), hints.end(), fullscreen) != hints.end();
}

void SdlScreen::drawable_size(int& width, int& height) {
    ::Display* display    = nullptr;
    ::Window x_window     = 0;
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    const bool check      = size_in_doubt_;
    size_in_doubt_        = false;
    if (check && !fullscreen && x11_window(window_, display, x_window)) {
        // SDL takes a fullscreen request as done and the window as large as
        // the display, whether or not anything carried it out, and keeps
        // that size after; the X server knows the real one. (X11 has no
        // scaling of its own: window sizes are pixels.)
        ::Window root       = 0;
        int x               = 0;
        int y               = 0;
        unsigned int w      = 0;
        unsigned int h      = 0;
        unsigned int border = 0;
        unsigned int depth  = 0;
        if (XGetGeometry(display, x_window, &root, &x, &y, &w, &h, &border, &depth) != 0 && w > 0 &&
            h > 0) {
            int sdl_width  = 0;
            int sdl_height = 0;
            SDL_GetWindowSize(window_, &sdl_width, &sdl_height);
            if (sdl_width != static_cast<int>(w) || sdl_height != static_cast<int>(h)) {
                SDL_SetWindowSize(window_, static_cast<int>(w), static_cast<int>(h));
            }
        }
    }
    SDL_GetRendererOutputSize(renderer_, &width, &height);
}

void SdlScreen::toggle_fullscreen() {
    invalidate();
    if (own_fullscreen_) {
        own_fullscreen_ = false;
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        return;
    }
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0) {
        SDL_SetWindowFullscreen(window_, 0);
        return;
    }
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    if (window_manager_does_fullscreen()) {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) {
        return;
    }
    own_fullscreen_ = true;
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    SDL_RaiseWindow(window_);
}

int SdlScreen::picture_width_points() const {
    int width  = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return std::max(1, picture_rectangle(width, height).w);
}

} // namespace tessery
