/*
 * Tries palette.dm1, tables.dm1 and the first archive in turn and sends a line about each one it
 * cannot open, with what the editor does without it, both to the platform's messages and to the
 * text screen.
 */
#include "app/missing_art.h"

#include <string>

namespace tessery {

namespace {

struct ArtFile {
    std::string name;
    const char* without; // what the editor does without it
};

// The line shown on the text screen as well: the BIOS teletype wants CR LF.
void say(Editor& ed, const std::string& line) {
    ed.platform.write_message(line);
    ed.vga.teletype(line + "\r\n");
}

} // namespace

void report_missing_art(Editor& ed, std::string_view first_archive) {
    const ArtFile files[] = {
        {"palette.dm1", "every colour is black until a grab adopts a picture's palette"},
        {"tables.dm1", "the edit screen's texts show no letters"},
        {std::string(first_archive),
         "the tiles start empty, and stored tiles go into a new archive of that name"},
    };
    const std::string& directory = ed.fs.home();
    bool missing                 = false;
    for (const ArtFile& file : files) {
        std::string fact;
        // Looking the name up before opening it keeps two cases apart: a name that does not
        // resolve is reported as absent, one that resolves but does not open as unreadable.
        if (!ed.fs.resolve(file.name)) {
            fact = "no " + file.name + " in " + directory;
        } else if (!ed.fs.open(file.name, OpenMode::read)) {
            fact = file.name + " in " + directory + " cannot be read";
        } else {
            continue;
        }
        missing = true;
        say(ed, fact + ": " + file.without);
    }
    // Said once after the loop, however many files were reported.
    if (missing) {
        say(ed, "demo art to start from: make-demo-art DIR writes a whole art set into DIR "
                "(it is built beside tessery; make run starts the editor on one)");
    }
}

} // namespace tessery
