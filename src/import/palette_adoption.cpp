#include "import/palette_adoption.h"

#include "archive/tile_archive.h"
#include "edit/region.h"
#include "edit/undo.h"
#include "formats/archive_file.h"
#include "formats/palette_file.h"
#include "import/picture.h"
#include "model/byte_map.h"
#include "screen/interface_colours.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessery {

namespace {

constexpr std::string_view k_palette_file_name = "palette.dm1";

// One file of the art set, converted and written beside the old one, with
// the old bytes kept so that it can be put back.
struct Converted {
    std::string name;
    PreparedReplacement replacement;
    std::optional<std::vector<uint8_t>> old_bytes;
};

// Why the adoption stops: the file that could not be had or written.
struct Refusal {
    std::string name;
};

// The pixels in the new colours, in `out`. Each archive's are written to its
// replacement as soon as they are mapped, so one buffer serves them all.
std::span<const uint8_t> mapped(std::span<const uint8_t> pixels, ByteMap& map,
                                std::vector<uint8_t>& out) {
    if (out.size() < pixels.size()) {
        out.resize(pixels.size());
    }
    map.apply(pixels, out.data());
    return {out.data(), pixels.size()};
}

// The tables, the pixels and the trailing bytes of an archive written to its
// replacement from where each lies.
std::optional<PreparedReplacement> prepare_archive(const Editor& ed, const std::string& name,
                                                   const ArchiveContents& contents) {
    const std::vector<uint8_t> tables                   = serialize_archive_tables(contents);
    const std::array<std::span<const uint8_t>, 3> parts = {tables, contents.pixels,
                                                           contents.trailing};
    return ed.fs.prepare_replacement_in_parts(name, parts);
}

// The old file of that name, if there is one; a Refusal when it exists but
// cannot be read.
std::optional<std::vector<uint8_t>> old_file(const Editor& ed, const std::string& name,
                                             std::optional<Refusal>& refusal) {
    auto bytes = ed.fs.read_file(name);
    if (!bytes && ed.fs.resolve(name)) {
        refusal = Refusal{name};
    }
    return bytes;
}

// The archive in the pool, with the changes stored into it, in the new
// colours, written as a save writes it. The pool keeps the old colours
// until every file is in place.
std::optional<PreparedReplacement> prepare_current_archive(Editor& ed, const std::string& name,
                                                           ByteMap& map,
                                                           std::vector<uint8_t>& scratch) {
    const std::span<const uint8_t> pixels =
        mapped(std::span<const uint8_t>(ed.pool.start(), ed.pool.used), map, scratch);
    return prepare_archive(ed, name,
                           current_archive_contents(ed, compute_tile_count_word(ed), pixels));
}

// Every file of the art set converted and written to its replacement; the
// first that could not be, when one could not.
std::optional<Refusal> prepare_all(Editor& ed, ByteMap& map, const PaletteFile& new_palette,
                                   std::vector<Converted>& out) {
    std::optional<Refusal> refusal;
    const ArchiveTable& at = ed.archives;
    std::vector<uint8_t> scratch;
    for (int a = 0; a < at.count; ++a) {
        const std::string name = archive_file_name(ed, a);
        if (at.damaged[a]) {
            return Refusal{name};
        }
        auto old = old_file(ed, name, refusal);
        if (refusal) {
            return refusal;
        }
        std::optional<PreparedReplacement> replacement;
        if (a == at.current) {
            replacement = prepare_current_archive(ed, name, map, scratch);
        } else if (!old && a > at.current) {
            // Never written: its tiles are all empty.
            continue;
        } else if (!old) {
            // Never written, and before the archive in the pool, whose file
            // the start-up scan would not reach without this one: written
            // empty, as a save of the archive in the pool writes it.
            replacement = ed.fs.prepare_replacement(
                name, empty_archive_file(ed, a, compute_tile_count_word(ed)));
        } else {
            // The old bytes stay as they are, to be put back should a later
            // file fail.
            const ParsedArchiveView parsed = parse_archive_view(*old);
            if (parsed.damage.any() || parsed.header.first != at.first[a] ||
                parsed.header.last != at.last[a]) {
                return Refusal{name};
            }
            // The pixel area holds the pixels of the tiles that have any;
            // the header, the tables and what follows stay as they are.
            replacement = prepare_archive(ed, name,
                                          {
                                              .header    = parsed.header,
                                              .width     = parsed.tables.width,
                                              .height    = parsed.tables.height,
                                              .attribute = parsed.tables.attribute,
                                              .pixels    = mapped(parsed.pixels, map, scratch),
                                              .trailing  = parsed.trailing,
                                          });
        }
        if (!replacement) {
            return Refusal{name};
        }
        out.push_back({name, std::move(*replacement), std::move(old)});
    }

    const std::string name = std::string(k_palette_file_name);
    auto old               = old_file(ed, name, refusal);
    if (refusal) {
        return refusal;
    }
    PaletteFile file = new_palette;
    if (old) {
        // What the file holds beyond the shade table is kept.
        file.trailing = parse_palette_file(*old).trailing;
    }
    auto replacement = ed.fs.prepare_replacement(name, serialize_palette_file(file));
    if (!replacement) {
        return Refusal{name};
    }
    out.push_back({name, std::move(*replacement), std::move(old)});
    return std::nullopt;
}

// Puts every replacement in place; should a rename fail, the files already
// replaced get their old bytes back (or go, when they were new).
std::optional<Refusal> put_all_in_place(Editor& ed, std::vector<Converted>& files) {
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].replacement.put_in_place()) {
            continue;
        }
        for (size_t j = 0; j < i; ++j) {
            if (files[j].old_bytes) {
                ed.fs.replace_file(files[j].name, *files[j].old_bytes);
            } else if (auto path = ed.fs.resolve(files[j].name)) {
                std::remove(path->c_str());
            }
        }
        return Refusal{files[i].name};
    }
    return std::nullopt;
}

} // namespace

std::array<uint8_t, 8192> compute_shade_table(const std::array<uint8_t, 768>& palette) {
    std::array<uint8_t, 8192> table{};
    for (int s = 0; s < 32; ++s) {
        for (int c = 0; c < 256; ++c) {
            const int r       = palette[3 * c] * (31 - s) / 32;
            const int g       = palette[3 * c + 1] * (31 - s) / 32;
            const int b       = palette[3 * c + 2] * (31 - s) / 32;
            int best_distance = 32767;
            int best_index    = 255;
            for (int k = 0; k < 256; ++k) {
                const int dr = r - palette[3 * k];
                const int dg = g - palette[3 * k + 1];
                const int db = b - palette[3 * k + 2];
                const int d  = dr * dr + dg * dg + db * db;
                if (d < best_distance) {
                    best_distance = d;
                    best_index    = k;
                }
            }
            table[256 * s + c] = static_cast<uint8_t>(best_index);
        }
    }
    return table;
}

PaletteAdoption adopt_picture_palette(Editor& ed) {
    // The picture's colours become the palette; the map takes each colour
    // of the old palette to the nearest of the new.
    const std::array<uint8_t, 768> old_palette = ed.palette.rgb;
    const std::array<uint8_t, 768> new_palette = ed.import.picture_palette;
    std::array<uint8_t, 256> table{};
    compute_colour_map(new_palette.data(), old_palette.data(), table.data());
    ByteMap map(table);
    const std::array<uint8_t, 8192> shade_table = compute_shade_table(new_palette);

    PaletteFile file;
    for (size_t i = 0; i < file.palette.size(); ++i) {
        file.palette[i] = {new_palette[3 * i], new_palette[3 * i + 1], new_palette[3 * i + 2]};
    }
    file.shade_table = shade_table;

    ed.fs.go_home();
    std::vector<Converted> files;
    std::optional<Refusal> refusal = prepare_all(ed, map, file, files);
    if (!refusal) {
        refusal = put_all_in_place(ed, files);
    }
    if (refusal) {
        // Dropping the replacements not put in place removes their files.
        return {false, "Not adopted: " + refusal->name};
    }

    ed.palette.rgb              = new_palette;
    ed.palette.shade_table      = shade_table;
    ed.import.picture_palette   = new_palette;
    ed.archives.tile_count_word = compute_tile_count_word(ed);
    map.apply_in_place({ed.pool.start(), ed.pool.used});
    map.apply_in_place(ed.edit.pixels);
    // Tile memory holds a tile kept with M and the copied region, in the
    // old colour numbers as well.
    if (uint8_t* memory = ed.pool.tile_memory()) {
        map.apply_in_place({memory, k_tile_memory_bytes});
    }
    forget_undo_histories(ed);
    ed.edit.state = EditState::edited;
    choose_interface_colours(ed);
    clear_transparent_table(ed);
    // The picture's colours are the palette's now: a grab that follows
    // takes them as they are (a colour the palette holds twice going to the
    // lower index).
    ed.import.colour_map = ed.import.colour_map_memo.map(ed.palette.rgb, ed.import.picture_palette);
    return {true, {}};
}

} // namespace tessery
