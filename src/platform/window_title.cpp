/*
 * Builds the window title in one pass from left to right, appending the optional facts, the fixed
 * name and the optional mouse hint.
 */
#include "platform/window_title.h"

namespace tessery {

namespace {

// The directory as the user would write it at a shell prompt.
std::string shown_directory(std::string_view directory, std::string_view user_home) {
    // Without this, "/home/ann/" would swallow the slash that the check on the rest needs.
    while (user_home.size() > 1 && user_home.back() == '/') {
        user_home.remove_suffix(1);
    }
    // An empty home or "/" would otherwise prefix every absolute path.
    if (user_home.size() > 1 && directory.starts_with(user_home)) {
        const std::string_view rest = directory.substr(user_home.size());
        // With home "/home/ann", "/home/annex" leaves "ex" and stays unshortened.
        if (rest.empty() || rest.front() == '/') {
            return "~" + std::string(rest);
        }
    }
    return std::string(directory);
}

} // namespace

std::string window_title(const TitleFacts* facts, bool mouse_captured, std::string_view user_home) {
    std::string title;
    if (facts != nullptr) {
        if (facts->unsaved) {
            title += '*';
        }
        title += shown_directory(facts->art_directory, user_home);
        title += " - tile ";
        title += std::to_string(facts->tile);
        // Added only with facts, so a bare title has no leading dash.
        title += " - ";
    }
    title += "Tessery";
    if (mouse_captured) {
        title += " - ";
        title += k_mouse_release_hint;
    }
    return title;
}

} // namespace tessery
