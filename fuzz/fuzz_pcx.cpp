// Feeds arbitrary bytes to the PCX decoder. Each input is decoded on its own;
// the picture it gives is checked to hold exactly its shown part, within
// the surface, so that a decoder that miscounts its pixels shows, and to be
// in everything the picture that a reading of the runs one token after
// another gives, so that the decoder's bulk paths show wherever they part
// from it.

#include "formats/pcx.h"
#include "pcx_reference.h"
#include "picture_check.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto picture = tessery::decode_pcx({data, size});
    if (!picture) {
        return 0;
    }
    if (!picture_holds_together(*picture)) {
        std::abort();
    }
    const auto reading = pcx_token_by_token({data, size});
    if (!reading || !same_picture(*picture, *reading)) {
        std::abort();
    }
    return 0;
}
