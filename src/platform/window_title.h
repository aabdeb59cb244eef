#pragma once

// The window's title, made from the facts the editor tells (TitleFacts) and
// the mouse capture the front end knows of.

#include "platform/platform.h"

#include <string>
#include <string_view>

namespace tessery {

// The facts as a front end keeps them from one call to the next.
struct KeptTitleFacts {
    std::string art_directory;
    int tile     = 0;
    bool unsaved = false;

    explicit KeptTitleFacts(const TitleFacts& facts)
        : art_directory(facts.art_directory), tile(facts.tile), unsaved(facts.unsaved) {}
    TitleFacts facts() const { return {art_directory, tile, unsaved}; }
};

// What the title bar says while the mouse is captured.
constexpr std::string_view k_mouse_release_hint = "Ctrl+F10 releases the mouse";

// "Tessery" until the editor has told its facts (null), then
// "~/art - tile 12 - Tessery", with "*" in front while anything is unsaved,
// as desktop editors mark an unsaved document; the directory is shown with
// the user's home directory as "~". While the mouse is captured
// " - Ctrl+F10 releases the mouse" follows.
std::string window_title(const TitleFacts* facts, bool mouse_captured, std::string_view user_home);

} // namespace tessery
