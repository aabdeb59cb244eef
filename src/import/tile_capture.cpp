#include "import/tile_capture.h"

#include "import/file_list.h"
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

constexpr int k_last_capture_number   = 9999;
constexpr uint16_t k_speaker_port     = 0x61;
constexpr uint8_t k_speaker_gate_bits = 0x03;
// Runs are counted in the low six bits of a byte whose top two bits are set.
constexpr int k_longest_run        = 63;
constexpr uint8_t k_run_marker     = 0xC0;
constexpr uint8_t k_palette_marker = 0x0C;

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

void put16(std::vector<uint8_t>& out, size_t offset, int value) {
    out[offset]     = static_cast<uint8_t>(value & 0xFF);
    out[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// The whole file: the 128-byte header, the run-length encoded rows, the
// palette trailer.
std::vector<uint8_t> encode_capture(Editor& ed) {
    const int width  = ed.edit.width;
    const int height = ed.edit.height;

    std::vector<uint8_t> out(128, 0);
    out[0] = 0x0A; // ZSoft
    out[1] = 5;    // version 3.0: a 256-colour palette follows the image
    out[2] = 1;    // run-length encoded
    out[3] = 8;    // bits per pixel
    // The window runs from (0, 0) to (width - 1, height - 1); an empty tile
    // gives 0xFFFF. The picture size also goes into the two resolution
    // fields, where the PCX reader takes it from.
    put16(out, 8, width - 1);
    put16(out, 10, height - 1);
    put16(out, 12, width);
    put16(out, 14, height);
    // The 16-colour palette a 16-colour reader would fall back on: greys.
    for (int k = 0; k < 16; ++k) {
        out[16 + 3 * k] = out[17 + 3 * k] = out[18 + 3 * k] = static_cast<uint8_t>(8 * k);
    }
    out[65] = 1; // planes
    put16(out, 66, width);

    // At most two bytes for every pixel, then the palette trailer.
    out.reserve(out.size() +
                2 * static_cast<size_t>(std::max(width, 0)) *
                    static_cast<size_t>(std::max(height, 0)) +
                1 + 768);

    // The speaker gate is switched on while each run is scanned and off
    // after it. Nothing else writes port 0x61 meanwhile, so it is read
    // once: every write keeps its other bits as a read before it would.
    const uint8_t gate        = ed.platform.port_in(k_speaker_port);
    const uint8_t speaker_on  = gate | k_speaker_gate_bits;
    const uint8_t speaker_off = gate & static_cast<uint8_t>(~k_speaker_gate_bits);

    // A run never goes past the end of its row.
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = &ed.edit.at(0, y);
        int x              = 0;
        while (x < width) {
            ed.platform.port_out(k_speaker_port, speaker_on);
            const uint8_t colour = row[x];
            int count            = 1;
            ++x;
            while (x < width && count < k_longest_run && row[x] == colour) {
                ++count;
                ++x;
            }
            ed.platform.port_out(k_speaker_port, speaker_off);
            // A single byte with both top bits set would read as a run, so
            // such colours are always written as runs.
            if (count > 1 || colour >= k_run_marker) {
                out.push_back(static_cast<uint8_t>(k_run_marker + count));
            }
            out.push_back(colour);
        }
    }

    out.push_back(k_palette_marker);
    std::array<uint8_t, 768> dac{};
    ed.vga.read_palette(dac.data());
    for (uint8_t component : dac) {
        out.push_back(static_cast<uint8_t>(component << 2));
    }
    return out;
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

bool tile_capture(Editor& ed) {
    ed.import.file_list.clear();
    list_files(ed, "CAPT????.PCX");
    sort_file_list(ed);
    // A full list may have left out the highest number.
    if (ed.import.file_list.size() >= static_cast<size_t>(k_file_list_limit)) {
        show_status(ed, "MAXIMUM FILES is 256!");
        return false;
    }

    int highest = -1;
    for (const FileListEntry& entry : ed.import.file_list) {
        highest = std::max(highest, capture_number_of(entry.name).value_or(-1));
    }
    const int number = highest + 1;
    if (number > k_last_capture_number) {
        show_status(ed, "Capture numbers used up!");
        return false;
    }
    // A directory of that name, or a file that appeared since the search:
    // never write over it.
    const std::string name = capture_file_name(number);
    if (ed.fs.resolve(name)) {
        show_status(ed, name + " already exists");
        return false;
    }

    const std::vector<uint8_t> bytes = encode_capture(ed);
    if (!ed.fs.replace_file(name, bytes)) {
        show_status(ed, "Cannot write " + name);
        return false;
    }
    return true;
}

KeyUse capture_command(Editor& ed) {
    hide_cursor(ed);
    tile_capture(ed);
    show_cursor(ed);
    return KeyUse::passed;
}

} // namespace tessery
