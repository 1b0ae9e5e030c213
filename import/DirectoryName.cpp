#include "import/DirectoryName.h"

#include <algorithm>

#include "import/ImportError.h"
#include "search/Matching.h"
#include "text/Cp932.h"
#include "text/KanaWidth.h"
#include "text/Utf8.h"

bool IsDigits(const std::string& code, std::size_t width) {
    return code.size() == width &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string DirectoryName(std::string_view kana) {
    const std::string half = ToHalfWidth(kana);
    for (std::size_t i = 0; i < half.size();) {
        if (half[i] == ',') {
            throw ImportError("名前にコンマがあります");
        }
        std::size_t next = i;
        const char32_t c = NextCodePoint(half, next);
        // Printable ASCII and the half-width katakana block are what the file holds.
        if ((c >= 0x20 && c < 0x7F) || (c >= 0xFF61 && c <= 0xFF9F)) {
            i = next;
            continue;
        }
        // ToHalfWidth keeps what it cannot convert, so this is the source's own character.
        const bool decoded = c != NotUtf8;
        const bool printable = decoded && c >= 0xA0;
        throw ImportError("名前に半角にできない文字 " +
                          (printable ? "\"" + half.substr(i, next - i) + "\" " : std::string()) +
                          "(" + CodePointName(decoded ? c : static_cast<unsigned char>(half[i])) +
                          ") があります");
    }
    if (half.empty()) {
        throw ImportError("名前が空です");
    }
    std::string name = NormalizeKana(Utf8ToCp932(half));
    // The search's own form writes six of the small kana large; the directory writes all nine so.
    for (char& byte : name) {
        byte = LargeKana(byte);
    }
    return name;
}

std::string WrittenDirectoryName(std::string_view name) {
    std::string written;
    for (std::size_t i = 0; i < name.size();) {
        std::size_t next = i;
        const char32_t c = NextCodePoint(name, next);
        if (c == NotUtf8) {
            throw ImportError("漢字名が UTF-8 ではありません");
        }
        if (c == ',') {
            throw ImportError("漢字名にコンマがあります");
        }
        // A line end or a Ctrl-Z would end the line or the file, so no control character is kept.
        if (c < 0x20 || c == 0x7F) {
            throw ImportError("漢字名に制御文字 (" + CodePointName(c) + ") があります");
        }
        const std::string_view character = name.substr(i, next - i);
        try {
            written += Utf8ToCp932(character);
        } catch (const EncodingError&) {
            throw ImportError("漢字名に CP932 にない文字 \"" + std::string(character) + "\" (" +
                              CodePointName(c) + ") があります");
        }
        i = next;
    }
    return written;
}
