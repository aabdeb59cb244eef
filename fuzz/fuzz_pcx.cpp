// Feeds arbitrary bytes to the PCX decoder. Each input is decoded on its own;
// the picture it gives is checked to hold exactly its shown part, within
// the surface, so that a decoder that miscounts its pixels shows.

#include "formats/pcx.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto picture = tessery::decode_pcx({data, size});
    if (picture && (picture->shown_width > tessery::k_surface_columns ||
                    picture->shown_height > tessery::k_surface_rows ||
                    picture->pixels.size() != static_cast<size_t>(picture->shown_width) *
                                                  static_cast<size_t>(picture->shown_height) ||
                    picture->defined_entries < 0 || picture->defined_entries > 256)) {
        std::abort();
    }
    return 0;
}
