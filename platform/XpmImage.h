#pragma once

#include <cstdint>
#include <vector>

// The program's icon is an XPM picture compiled in (window/MitsuketarouIcon.xpm); a backend
// whose system cannot read XPM itself draws its icons from this decoding.

/// A square picture, one 0xAARRGGBB value a pixel, row by row from the top; alpha 0 is
/// transparent.
struct XpmImage {
    /// The width and height in pixels.
    int size = 0;
    /// size * size pixels.
    std::vector<std::uint32_t> pixels;
};

/// Decodes an XPM picture of one character a pixel, its colours as #RRGGBB or None, scaled to
/// size × size by whole pixels (nearest neighbour). Empty (size 0) when xpm is not of that form or
/// size is not positive.
XpmImage DecodeXpm(const char* const* xpm, int size);
