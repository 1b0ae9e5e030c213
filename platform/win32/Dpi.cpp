// The system's headers first, as the backend has them (see SystemApi.h).
#include "platform/win32/SystemApi.h"

#include "platform/win32/Dpi.h"

namespace {

// The pixels per inch the window's sizes are given in.
constexpr int DesignDpi = 96;

int SystemDpi() {
    static const int dpi = [] {
        const HDC screen = ::GetDC(nullptr);
        const int found = ::GetDeviceCaps(screen, LOGPIXELSY);
        ::ReleaseDC(nullptr, screen);
        return found > 0 ? found : DesignDpi;
    }();
    return dpi;
}

}  // namespace

int Scaled(int designPixels) {
    return ::MulDiv(designPixels, SystemDpi(), DesignDpi);
}

int Unscaled(int screenPixels) {
    return ::MulDiv(screenPixels, DesignDpi, SystemDpi());
}
