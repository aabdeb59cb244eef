#include "import/capture_list.h"

#include "screen/display.h"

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

void report_capture_list_not_written(Editor& ed) {
    show_status(ed, "Cannot write " + std::string(k_capture_list_name));
}

} // namespace tessery
