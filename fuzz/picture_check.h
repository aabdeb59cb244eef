#pragma once

// What every decoded picture must hold, whatever bytes it came from: a shown
// part within the surface with exactly one byte per shown pixel, and a count
// of defined palette entries within the palette. A decoder that miscounts
// its pixels or its colours fails it.

#include "formats/picture.h"

#include <cstddef>

inline bool picture_holds_together(const tessery::Picture& picture) {
    return picture.shown_width >= 0 && picture.shown_width <= tessery::k_surface_columns &&
           picture.shown_height >= 0 && picture.shown_height <= tessery::k_surface_rows &&
           picture.pixels.size() == static_cast<size_t>(picture.shown_width) *
                                        static_cast<size_t>(picture.shown_height) &&
           picture.defined_entries >= 0 && picture.defined_entries <= 256;
}
