#include "import/capture_list.h"

#include "archive/tile_archive.h"
#include "import/file_selector.h"
#include "import/grab.h"
#include "import/grab_view.h"
#include "import/picture.h"
#include "screen/display.h"
#include "screen/edit_view.h"

#include <algorithm>
#include <limits>
#include <string>

namespace tessery {

std::optional<CaptureRecord> look_up_capture_record(Editor& ed, int tile) {
    ed.fs.go_home();
    const auto list = ed.fs.read_file(k_capture_list_name);
    if (!list) {
        return std::nullopt;
    }
    return find_capture_record(*list, tile);
}

std::vector<CaptureRecord> read_capture_list(Editor& ed) {
    ed.fs.go_home();
    const auto list = ed.fs.read_file(k_capture_list_name);
    if (!list) {
        return {};
    }
    return read_capture_records(*list);
}

bool record_capture(Editor& ed, const CaptureRecord& record) {
    ed.fs.go_home();
    auto list = ed.fs.read_file(k_capture_list_name);
    if (!list && ed.fs.resolve(k_capture_list_name)) {
        return false;
    }
    return ed.fs.replace_file(k_capture_list_name,
                              update_capture_list(list.value_or(std::vector<uint8_t>{}), record));
}

bool move_capture_records(Editor& ed, const std::function<int32_t(int32_t)>& renumbered) {
    ed.fs.go_home();
    const auto list = ed.fs.read_file(k_capture_list_name);
    if (!list) {
        return !ed.fs.resolve(k_capture_list_name);
    }
    const std::vector<uint8_t> moved = renumber_capture_list(*list, renumbered);
    return moved == *list || ed.fs.replace_file(k_capture_list_name, moved);
}

Rect record_rectangle(const CaptureRecord& record) {
    auto end = [](int32_t start, int32_t length) {
        return static_cast<int>(std::clamp<int64_t>(int64_t{start} + length,
                                                    std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
    };
    return {record.left, record.top, end(record.left, record.width),
            end(record.top, record.height)};
}

namespace {

// A picture whose file ended, or went wrong, before all of its shown pixels
// were read: the grab view showed what was decoded, the rest as colour 0, and
// the user is told so once back on the edit screen.
constexpr const char* k_picture_cut_short = "Picture damaged: part shown";

// Loads the record's picture from its own directory. A directory that cannot
// be entered is no picture: a file of the same name where the list happens
// to be is not the one recorded.
bool load_recorded_picture(Editor& ed, const CaptureRecord& record) {
    const CapturePathParts parts = split_capture_path(record.path);
    ed.fs.go_home();
    if (!parts.directory.empty() && !ed.fs.change_directory(parts.directory)) {
        return false;
    }
    std::string name = parts.name;
    if (name.empty() || !load_picture(ed, name)) {
        return false;
    }
    lower_picture_size_to_surface(ed);
    return true;
}

void note_not_loaded(ReGrabReport& report, const CaptureRecord& record) {
    if (report.not_loaded++ == 0) {
        report.first_not_loaded = split_capture_path(record.path).name;
    }
}

} // namespace

ReGrabReport re_grab_tiles(Editor& ed, int first, int last) {
    ReGrabReport report;
    // The path of the picture loaded for the record before, while nothing
    // but grabs has happened since: the grab takes its pixels from the
    // decoded picture and the colour map, which storing a tile leaves as
    // they are, so the many tiles of one picture load it once.
    std::optional<std::string> loaded;
    for (const CaptureRecord& record : read_capture_list(ed)) {
        if (record.tile < first || record.tile > last || record.tile < 0 ||
            record.tile >= k_tile_count) {
            continue;
        }
        if (record.path != loaded) {
            loaded.reset();
            if (!load_recorded_picture(ed, record)) {
                note_not_loaded(report, record);
                continue;
            }
            loaded = record.path;
        }
        // The archives are in the home directory, not in the picture's.
        ed.fs.go_home();
        if (load_archive_of_tile(ed, record.tile) == k_archive_kept) {
            ++report.not_stored;
            report.refusal = ed.archives.refusal;
            continue;
        }
        if (!tile_in_current_archive(ed, record.tile)) {
            ++report.not_stored;
            report.refusal = no_archive_holds(record.tile);
            continue;
        }
        start_grab_tone(ed);
        const bool grabbed = grab_into_edit_buffer(ed, record_rectangle(record));
        stop_grab_tone(ed);
        if (!grabbed) {
            if (report.off_picture++ == 0) {
                report.first_off_picture = record.tile;
            }
            continue;
        }
        ed.edit.state = EditState::grabbed;
        if (store_edit_buffer(ed, record.tile) != 0) {
            ++report.not_stored;
            report.refusal = "OUT OF MEMORY! (cancelled)";
            continue;
        }
        ++report.grabbed;
    }
    ed.fs.go_home();
    return report;
}

std::string re_grab_message(const ReGrabReport& report) {
    if (report.not_stored > 0 && !report.refusal.empty()) {
        return report.refusal;
    }
    if (report.not_loaded == 1) {
        return status_with_name("Cannot load ", report.first_not_loaded);
    }
    if (report.not_loaded > 1) {
        return "Cannot load " + std::to_string(report.not_loaded) + " pictures";
    }
    if (report.off_picture == 1) {
        return "Off picture: tile " + std::to_string(report.first_off_picture);
    }
    if (report.off_picture > 1) {
        return "Off picture: " + std::to_string(report.off_picture) + " tiles";
    }
    return {};
}

namespace {

// Records the grab and makes it the edit buffer's content; the message for
// the status line when the record could not be written.
void grab_and_record(Editor& ed, const Rect& rect, const std::string& path, std::string& message) {
    // A point is recorded with width and height 0.
    const CaptureRecord record{ed.current_tile, path,         rect.left,
                               rect.top,        rect.width(), rect.height()};
    if (!record_capture(ed, record)) {
        message = "Cannot write " + std::string(k_capture_list_name);
    }
    grab_into_edit_buffer(ed, rect);
}

// The view shows the edit buffer again, where the grab left it.
void back_to_edit_screen(Editor& ed) {
    update_view_position(ed);
    set_up_edit_screen(ed);
    ed.fs.go_home();
}

// The grab view on the picture just loaded, starting at `start` if given;
// a grab made there is recorded under `path`. Back on the edit screen
// after; true when a grab was made. The damage of a picture shown before
// and left with Esc is not this picture's: a whole one takes the note back.
bool view_and_grab(Editor& ed, const std::optional<Rect>& start, const std::string& path,
                   std::string& message) {
    const bool damaged    = !ed.import.picture.complete;
    GrabViewResult result = grab_view(ed, start);
    if (!result.message.empty()) {
        message = std::move(result.message);
    } else if (damaged) {
        message = k_picture_cut_short;
    } else if (message == k_picture_cut_short) {
        message.clear();
    }
    if (result.grab) {
        grab_and_record(ed, *result.grab, path, message);
    }
    back_to_edit_screen(ed);
    return result.grab.has_value();
}

// The recorded picture at its recorded rectangle; true when a grab was
// made. A picture that cannot be loaded is not shown: the file selector
// opens in its directory instead, with the notice saying why.
bool grab_from_record(Editor& ed, const CaptureRecord& record, std::string& message,
                      std::string& notice) {
    const CapturePathParts parts = split_capture_path(record.path);
    notice = status_with_name("Cannot load ", parts.name.empty() ? record.path : parts.name);
    ed.fs.go_home();
    if (!parts.directory.empty()) {
        if (!ed.fs.change_directory(parts.directory)) {
            // The selector opens where it was, the record's directory gone.
            return false;
        }
        ed.import.picture_directory = ed.fs.current();
    }
    std::string name = parts.name;
    if (name.empty() || !load_picture(ed, name)) {
        ed.fs.go_home();
        set_up_edit_screen(ed);
        // The selector opens in the recorded picture's directory, where the
        // entry chosen last, in another directory, means nothing.
        ed.import.remembered_selection = 0;
        return false;
    }
    notice.clear();
    const bool grabbed = view_and_grab(ed, record_rectangle(record), record.path, message);
    ed.import.remembered_selection = 0;
    return grabbed;
}

} // namespace

KeyUse grab_command(Editor& ed) {
    std::string message;
    // Why the file selector is shown again: the picture last chosen, or the
    // recorded one, could not be loaded.
    std::string notice;
    bool grabbed = false;
    if (const auto record = look_up_capture_record(ed, ed.current_tile)) {
        grabbed = grab_from_record(ed, *record, message, notice);
    }
    while (!grabbed) {
        const int chosen = file_selector(ed, notice);
        notice.clear();
        if (chosen < 0) {
            ed.fs.go_home();
            redraw_view(ed);
            if (chosen == k_selector_nothing_listed) {
                message = "No files found.";
            }
            break;
        }
        std::string name       = ed.import.file_list[static_cast<size_t>(chosen)].name;
        const std::string path = join_path(ed.import.picture_directory, name);
        if (!load_picture(ed, name)) {
            // Not a picture the readers take: the list again, saying so.
            notice = status_with_name("Cannot load ",
                                      ed.import.file_list[static_cast<size_t>(chosen)].name);
            set_up_edit_screen(ed);
            continue;
        }
        grabbed = view_and_grab(ed, std::nullopt, path, message);
    }
    if (!message.empty()) {
        show_status(ed, message);
    }
    show_cursor(ed);
    return KeyUse::consumed;
}

KeyUse re_grab_command(Editor& ed) {
    store_edit_buffer(ed, ed.current_tile);
    save_current_archive(ed);
    const ReGrabReport report = re_grab_tiles(ed, 0, k_tile_count - 1);
    if (load_archive_of_tile(ed, ed.current_tile) == k_archive_kept) {
        // The archive a re-grabbed tile went into could not be written: it
        // stays, and the view shows its first tile rather than a tile whose
        // pixels are not in memory.
        ed.current_tile = ed.archives.first[ed.archives.current];
    }
    fill_edit_buffer(ed, ed.current_tile);
    set_up_edit_screen(ed);
    const std::string message = re_grab_message(report);
    if (!message.empty()) {
        show_status(ed, message);
    }
    report_damaged_archive(ed);
    return KeyUse::consumed;
}

} // namespace tessery
