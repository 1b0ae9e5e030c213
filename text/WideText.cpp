/*
 * Wide text is converted by way of UTF-8 and std::u16string, so CP932 text passes through UTF-8 in
 * both directions.
 */
#include "text/WideText.h"

#include "text/Cp932.h"
#include "text/Utf16.h"

namespace {

std::wstring ToWide(const std::u16string& utf16) {
    return {utf16.begin(), utf16.end()};
}

std::u16string ToUtf16(std::wstring_view wide) {
    return {wide.begin(), wide.end()};
}

}  // namespace

std::wstring WideFromCp932(std::string_view cp932) {
    return ToWide(Utf8ToUtf16(Cp932ToUtf8(cp932)));
}

std::wstring WideFromUtf8(std::string_view utf8) {
    return ToWide(Utf8ToUtf16(utf8));
}

std::string Utf8FromWide(std::wstring_view wide) {
    return Utf16ToUtf8(ToUtf16(wide));
}

std::string Cp932FromWide(std::wstring_view wide) {
    return Utf8ToCp932(Utf8FromWide(wide));
}

bool FitsCp932(std::wstring_view wide) {
    try {
        // Only the throw matters, the bytes are dropped; a lone surrogate has become U+FFFD by
        // then, which CP932 lacks, so it gives false.
        Cp932FromWide(wide);
        return true;
    } catch (const EncodingError&) {
        return false;
    }
}
