/*
 * Filters in one pass over bytes, without decoding, since C0 and DEL values never occur inside a
 * multi-byte UTF-8 character.
 */
#include "text/TerminalText.h"

namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace

std::string TerminalText(std::string_view utf8, bool keepLineFeeds) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if ((byte < 0x20 && !(keepLineFeeds && byte == '\n')) || byte == 0x7F) {
            out += ReplacementCharacter;
        } else if (byte == 0xC2 && i + 1 < utf8.size() &&
                   static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            // C1 is C2 80 to C2 9F: C2 85 gives one U+FFFD, while C2 A9 is copied.
            out += ReplacementCharacter;
            ++i;
        } else {
            out += utf8[i];
        }
    }
    return out;
}
