#include "platform/XpmImage.h"

#include <cstdio>
#include <cstring>
#include <map>

XpmImage DecodeXpm(const char* const* xpm, int size) {
    int width = 0, height = 0, colours = 0, perPixel = 0;
    if (!xpm || size <= 0 ||
        std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &perPixel) != 4 ||
        width <= 0 || height <= 0 || colours <= 0 || perPixel != 1) {
        return {};
    }
    std::map<char, std::uint32_t> palette;  // transparent when alpha is 0
    for (int i = 0; i < colours; ++i) {
        const char* entry = xpm[1 + i];
        const char* hash = std::strchr(entry, '#');
        unsigned value = 0;
        palette[entry[0]] =
            hash && std::sscanf(hash + 1, "%6x", &value) == 1 ? 0xFF000000u | value : 0;
    }
    XpmImage image;
    image.size = size;
    image.pixels.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (int y = 0; y < size; ++y) {
        const char* row = xpm[1 + colours + y * height / size];
        for (int x = 0; x < size; ++x) {
            const auto found = palette.find(row[x * width / size]);
            image.pixels[static_cast<std::size_t>(y * size + x)] =
                found == palette.end() ? 0 : found->second;
        }
    }
    return image;
}
