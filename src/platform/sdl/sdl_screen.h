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
    void invalidate() { painted_ = false; }
    // The renderer lost its textures; they are made again at the next show.
    void textures_lost();

    void toggle_fullscreen();
    void set_title(const char* title) { SDL_SetWindowTitle(window_, title); }
    // The width of the picture rectangle in window coordinates, the units
    // in which SDL reports mouse motion.
    int picture_width_points() const;

  private:
    SdlScreen(SDL_Window* window, SDL_Renderer* renderer);
    bool upload(const Frame& frame);
    SDL_Texture* enlargement(const SDL_Rect& target);
    void paint();

    SDL_Window* window_       = nullptr;
    SDL_Renderer* renderer_   = nullptr;
    SDL_Texture* source_      = nullptr; // the frame as composed, one texel per pixel
    SDL_Texture* enlargement_ = nullptr; // the frame enlarged by whole numbers
    int enlargement_width_    = 0;
    int enlargement_height_   = 0;
    int max_texture_width_    = 0;
    int max_texture_height_   = 0;
    bool targets_supported_   = false;
    Frame shown_;
    bool painted_ = false;
};

} // namespace tessery
