#include "import/tile_capture.h"

#include "formats/pcx.h"
#include "import/file_list.h"
#include "platform/speaker_tone.h"
#include "screen/display.h"
#include "screen/edit_view.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <vector>

namespace tessery {

namespace {

constexpr int k_last_capture_number = 9999;

// The number of a "captNNNN.pcx" name, in either case; other names the
// pattern matches are not captures.
std::optional<int> capture_number_of(const std::string& name) {
    if (name.size() != 12) {
        return std::nullopt;
    }
    int number = 0;
    for (int i = 4; i < 8; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) {
            return std::nullopt;
        }
        number = 10 * number + (name[i] - '0');
    }
    return number;
}

// The whole file, with the speaker gate switched on while each run is
// scanned and off after it. Nothing else writes port 0x61 meanwhile, so it
// is read once: every write keeps its other bits as a read before it would.
std::vector<uint8_t> encode_capture(Editor& ed) {
    const uint8_t gate        = ed.platform.port_in(speaker_port::k_gate);
    const uint8_t speaker_on  = speaker_gate(gate, true);
    const uint8_t speaker_off = speaker_gate(gate, false);

    std::array<uint8_t, 768> dac{};
    ed.vga.read_palette(dac.data());
    Rgb666Palette palette{};
    for (int k = 0; k < 256; ++k) {
        palette[k] = Rgb666{dac[3 * k], dac[3 * k + 1], dac[3 * k + 2]};
    }
    // The gate is written twice for every run, a million times for the
    // largest tile: the call takes what it needs by value, so that it holds
    // them itself and reaches the platform in the fewest steps.
    Platform* const platform = &ed.platform;
    return encode_pcx(ed.edit.pixels, ed.edit.width, ed.edit.height, k_edit_columns, palette,
                      [platform, speaker_on, speaker_off](bool scanning) {
                          platform->port_out(speaker_port::k_gate,
                                             scanning ? speaker_on : speaker_off);
                      });
}

// The edit buffer written as `name`, unless the name is taken (a directory,
// or a file that appeared since the listing was read), which is never
// written over.
enum class CaptureWrite { written, taken, failed };
CaptureWrite write_capture(Editor& ed, const std::string& name, const DirectoryListing& listing) {
    if (ed.fs.resolve(name, listing)) {
        return CaptureWrite::taken;
    }
    const std::vector<uint8_t> bytes = encode_capture(ed);
    return ed.fs.replace_file(name, bytes, listing) ? CaptureWrite::written : CaptureWrite::failed;
}

} // namespace

std::string capture_file_name(int number) {
    std::string name = "captxxxx.pcx";
    name[4]          = static_cast<char>('0' + number / 1000 % 10);
    name[5]          = static_cast<char>('0' + number / 100 % 10);
    name[6]          = static_cast<char>('0' + number / 10 % 10);
    name[7]          = static_cast<char>('0' + number % 10);
    return name;
}

std::optional<std::string> tile_capture(Editor& ed) {
    // The directory is read once: the captures are found in that reading,
    // and the new name is looked for in it and written beside it.
    const std::shared_ptr<const DirectoryListing> kept = ed.fs.list_directory();
    const DirectoryListing& listing                    = *kept;
    ed.import.file_list.clear();
    list_files(ed, "CAPT????.PCX", listing);
    sort_file_list(ed);
    // A full list may have left out the highest number.
    if (ed.import.file_list.size() >= static_cast<size_t>(k_file_list_limit)) {
        show_status(ed, "MAXIMUM FILES is 256!");
        return std::nullopt;
    }

    int highest = -1;
    for (const FileListEntry& entry : ed.import.file_list) {
        highest = std::max(highest, capture_number_of(entry.name).value_or(-1));
    }
    const int number = highest + 1;
    if (number > k_last_capture_number) {
        show_status(ed, "Capture numbers used up!");
        return std::nullopt;
    }
    // A directory of that name, or a file that appeared since the search:
    // never write over it.
    const std::string name = capture_file_name(number);
    switch (write_capture(ed, name, listing)) {
        case CaptureWrite::written:
            return name;
        case CaptureWrite::taken:
            show_status(ed, name + " already exists");
            return std::nullopt;
        case CaptureWrite::failed:
            break;
    }
    show_status(ed, "Cannot write " + name);
    return std::nullopt;
}

std::optional<std::string> keep_tile_capture(Editor& ed, std::string& refusal) {
    const std::shared_ptr<const DirectoryListing> kept = ed.fs.list_directory();
    const DirectoryListing& listing                    = *kept;
    if (!listing.readable) {
        refusal = "the directory cannot be read";
        return std::nullopt;
    }
    // Every entry counts, files and directories alike, however many.
    std::vector<bool> taken(k_last_capture_number + 1, false);
    int highest = -1;
    for (size_t i = 0; i < listing.size(); ++i) {
        const std::string name(listing.name(i));
        if (!Dosfs::matches("CAPT????.PCX", name)) {
            continue;
        }
        if (const std::optional<int> number = capture_number_of(name)) {
            taken[static_cast<size_t>(*number)] = true;
            highest                             = std::max(highest, *number);
        }
    }
    const int first = highest + 1;
    for (int k = 0; k <= k_last_capture_number; ++k) {
        const int number = (first + k) % (k_last_capture_number + 1);
        if (taken[static_cast<size_t>(number)]) {
            continue;
        }
        // A file that appeared since the reading is never written over.
        const std::string name = capture_file_name(number);
        switch (write_capture(ed, name, listing)) {
            case CaptureWrite::written:
                return name;
            case CaptureWrite::taken:
                continue;
            case CaptureWrite::failed:
                break;
        }
        refusal = name + " could not be written";
        return std::nullopt;
    }
    refusal = "every captNNNN.pcx name is taken";
    return std::nullopt;
}

KeyUse capture_command(Editor& ed) {
    hide_cursor(ed);
    tile_capture(ed);
    show_cursor(ed);
    return KeyUse::passed;
}

} // namespace tessery
