#pragma once

// The window and what it shows. A VGA monitor stretched both the 320 by 400
// scan-line picture and the 640 by 400 text screen over the same 4:3 tube, so
// the picture is shown in the largest 4:3 rectangle of the window, black
// around it. To keep the pixels sharp at any size it is first enlarged by
// whole numbers with nearest-neighbour sampling, and only that enlargement is
// scaled (with linear filtering, less than twofold) onto the rectangle.

#include "platform/vga.h"

#include <SDL.h>

#include <memory>
#include <string>

namespace tessery {

// The 4:3 rectangle of an output of width by height pixels, centred.
SDL_Rect picture_rectangle(int width, int height);

class SdlScreen {
  public:
    // Opens the window (the video subsystem must be initialised), or null
    // with the reason in error.
    static std::unique_ptr<SdlScreen> open(std::string& error);
    ~SdlScreen();
    SdlScreen(const SdlScreen&)            = delete;
    SdlScreen& operator=(const SdlScreen&) = delete;

    // Shows the frame if it differs from the one shown or the window needs
    // painting again; a frame of width 0 shows black. True when the frame
    // differed from the one shown before.
    bool show(const Frame& frame);

    // The window's contents were lost (exposed, resized, render targets
    // reset) and are painted at the next show.
    void invalidate() {
        painted_       = false;
        size_in_doubt_ = true;
        stale_         = SDL_Rect{0, 0, shown_.width, shown_.height};
    }
    // Whether the window waits to be painted again.
    bool needs_painting() const { return !painted_; }
    // The renderer lost its textures; they are made again at the next show.
    void textures_lost();

    // Desktop fullscreen on or off. Where no window manager carries out
    // fullscreen requests (none runs, or one that does not know them), the
    // window itself is made borderless and laid over the whole display, and
    // put back where it was and as large as it was after.
    void toggle_fullscreen();
    void set_title(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }
    // The width of the picture rectangle in window coordinates, the units
    // in which SDL reports mouse motion.
    int picture_width_points() const;

  private:
    SdlScreen(SDL_Window* window, SDL_Renderer* renderer);
    bool upload(const Frame& frame);
    SDL_Texture* enlargement(const SDL_Rect& target);
    void paint();
    // The size of what is drawn into, in pixels, as it really is now; SDL's
    // own idea of it is brought in line first where it went astray.
    void drawable_size(int& width, int& height);
    bool window_manager_does_fullscreen() const;

    SDL_Window* window_       = nullptr;
    SDL_Renderer* renderer_   = nullptr;
    SDL_Texture* source_      = nullptr; // the frame as composed, one texel per pixel
    SDL_Texture* enlargement_ = nullptr; // the frame enlarged by whole numbers
    int enlargement_width_    = 0;
    int enlargement_height_   = 0;
    int max_texture_width_    = 0;
    int max_texture_height_   = 0;
    bool targets_supported_   = false;
    // The part of the frame, in its own pixels, that the enlargement does
    // not show yet: what changed since it was drawn, or all of it when it is
    // new or its contents were lost.
    SDL_Rect stale_{};
    Frame shown_;
    bool painted_ = false;
    // Whether SDL's idea of the window's size may have gone astray since it
    // was last checked with the X server: at the start, after a fullscreen
    // change and after the window's own events. Checked at the next paint
    // only, since asking the X server waits for its answer.
    bool size_in_doubt_ = true;
    // Fullscreen done by the window itself, and where the window was before.
    bool own_fullscreen_ = false;
    SDL_Rect windowed_{};
};

} // namespace tessery
