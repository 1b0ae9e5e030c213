/*
 * Moves a text colour's lightness until the colour stands out enough from its background.
 * ReadableOn measures with ContrastRatio, returns a colour that already passes untouched, and
 * otherwise goes through hue, saturation and lightness and back to RGB for each step it tries. The
 * functions keep no state, and they expect channels from 0 to 255.
 */
#include "platform/Colors.h"

#include <algorithm>
#include <cmath>

namespace {

double Linear(int channel) {
    const double c = channel / 255.0;
    // Undoes sRGB's encoding, which is a straight line near black and a power curve above it:
    // channel 128 is 0.502 encoded but only about 0.216 as light.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(RgbColor color) {
    return 0.2126 * Linear(color.red) + 0.7152 * Linear(color.green) + 0.0722 * Linear(color.blue);
}

struct Hsl {
    double hue;  // 0 to 6, in sixths of the circle
    double saturation;
    double lightness;
};

Hsl ToHsl(RgbColor color) {
    const double r = color.red / 255.0, g = color.green / 255.0, b = color.blue / 255.0;
    const double high = std::max({r, g, b}), low = std::min({r, g, b});
    const double lightness = (high + low) / 2;
    const double chroma = high - low;
    // A gray has no hue. Black and white also leave here, and for them the saturation's divisor
    // below would be 0.
    if (chroma == 0) {
        return {0, 0, lightness};
    }
    // Adding 6 before fmod keeps a red that leans to blue on the circle: (255, 0, 128) gives
    // -0.502 + 6, about 5.5.
    double hue = high == r   ? std::fmod((g - b) / chroma + 6, 6)
                 : high == g ? (b - r) / chroma + 2
                             : (r - g) / chroma + 4;
    return {hue, chroma / (1 - std::abs(2 * lightness - 1)), lightness};
}

RgbColor FromHsl(const Hsl& hsl) {
    const double chroma = (1 - std::abs(2 * hsl.lightness - 1)) * hsl.saturation;
    const double x = chroma * (1 - std::abs(std::fmod(hsl.hue, 2) - 1));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(hsl.hue) % 6) {
        case 0:
            r = chroma, g = x;
            break;
        case 1:
            r = x, g = chroma;
            break;
        case 2:
            g = chroma, b = x;
            break;
        case 3:
            g = x, b = chroma;
            break;
        case 4:
            r = x, b = chroma;
            break;
        default:
            r = chroma, b = x;
            break;
    }
    // The share all three channels have in common, added back so that the lightness comes out
    // right.
    const double m = hsl.lightness - chroma / 2;
    const auto channel = [m](double c) {
        return std::clamp(static_cast<int>(std::lround((c + m) * 255)), 0, 255);
    };
    return {channel(r), channel(g), channel(b)};
}

}  // namespace

double ContrastRatio(RgbColor a, RgbColor b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::optional<RgbColor> DesignColor(TColor color) {
    switch (color) {
        case clNavy:
            return RgbColor{0x00, 0x00, 0x80};
        case clGray:
            return RgbColor{0x80, 0x80, 0x80};
        case clBtnFace:
        case clWindowText:
            break;
    }
    return std::nullopt;
}

RgbColor ReadableOn(RgbColor wanted, RgbColor background, double least, double aim) {
    if (ContrastRatio(wanted, background) >= least) {
        return wanted;
    }
    // The background alone decides the direction, so a colour on its other side first moves closer
    // to it and then past it.
    const bool lighter =
        ContrastRatio({255, 255, 255}, background) > ContrastRatio({0, 0, 0}, background);
    Hsl hsl = ToHsl(wanted);
    // Small steps, so the colour moves no further than it must.
    for (int step = 0; step < 1000; ++step) {
        hsl.lightness = std::clamp(hsl.lightness + (lighter ? 0.002 : -0.002), 0.0, 1.0);
        const RgbColor moved = FromHsl(hsl);
        // The clamp yields exactly 0.0 or 1.0, so these comparisons hold; either end is about 500
        // steps away at most.
        if (ContrastRatio(moved, background) >= aim || hsl.lightness == 0.0 ||
            hsl.lightness == 1.0) {
            return moved;
        }
    }
    return FromHsl(hsl);
}
