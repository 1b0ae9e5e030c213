#pragma once

// The window is laid out in pixels at 96 dpi; the program declares itself aware of the system's
// DPI (Program.manifest), so it scales its places, fonts and grid itself, by the system's DPI
// as it was when the program started.

/// Design pixels (the window is laid out at 96 dpi) as the screen's pixels at the system's DPI,
/// as the program declares itself DPI-aware: 1.5 times as many at 144 dpi.
int Scaled(int designPixels);

/// The screen's pixels at the system's DPI as design pixels (rounded).
int Unscaled(int screenPixels);

/// A span of design pixels from start as the screen's pixels: the scaled end less the scaled
/// start, so neighbours that touch in the design touch on the screen too.
inline int ScaledSpan(int start, int length) {
    return Scaled(start + length) - Scaled(start);
}
