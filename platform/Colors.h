#pragma once

#include <optional>

#include "platform/Forms.h"

// Text colours that stay readable: a design colour (the captions' navy, the credit line's gray)
// is kept where it reads against the background, and otherwise moved to the nearest colour of the
// same hue that does, lighter on a dark background and darker on a light one.

/// A colour as red, green and blue, 0 to 255 each.
struct RgbColor {
    /// Red.
    int red;
    /// Green.
    int green;
    /// Blue.
    int blue;
    /// Whether both are the same colour.
    bool operator==(const RgbColor&) const = default;
};

/// The least contrast ratio for text (WCAG 2's 4.5:1 for normal text).
inline constexpr double LeastTextContrast = 4.5;

/// The contrast a colour that has to move is moved to: above the least, so that the lighter
/// edges a small font's strokes are smoothed with still reach it.
inline constexpr double TextContrastAim = 5.0;

/// The contrast ratio of two colours (WCAG 2), from 1 (the same) to 21 (black and white).
double ContrastRatio(RgbColor a, RgbColor b);

/// The design colour's own value: clNavy and clGray; nothing for the system's colours.
std::optional<RgbColor> DesignColor(TColor color);

/// wanted where its contrast against background reaches least; otherwise the colour of the
/// same hue and saturation, its lightness moved towards whichever of black and white stands
/// further from background, just far enough to reach aim (or as far as it goes).
RgbColor ReadableOn(RgbColor wanted, RgbColor background, double least = LeastTextContrast,
                    double aim = TextContrastAim);
