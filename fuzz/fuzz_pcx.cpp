// Feeds arbitrary bytes to the PCX decoder. Each input is decoded on its own;
// the picture it gives is checked to hold exactly its shown part, within
// the surface, so that a decoder that miscounts its pixels shows.

#include "formats/pcx.h"
#include "picture_check.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto picture = tessery::decode_pcx({data, size});
    if (picture && !picture_holds_together(*picture)) {
        std::abort();
    }
    return 0;
}
