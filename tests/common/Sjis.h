#pragma once

#include <string>
#include <string_view>

#include "text/Cp932.h"

/// Test texts are written in UTF-8 and turned into the CP932 bytes the program works on.
inline std::string Sjis(std::string_view utf8) {
    return Utf8ToCp932(utf8);
}
