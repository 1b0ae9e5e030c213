/*
 * Converts between CP932 and UTF-8 by lookup in one shared set of constant tables, keeping no
 * state between calls. Decoding and prefix cutting apply the same pair test, so their character
 * boundaries agree. Decoding substitutes U+FFFD for bytes it cannot read, whereas encoding throws
 * at the first character it cannot write.
 */
#include "text/Cp932.h"

#include <cstdint>
#include <cstring>

#include "text/Cp932Tables.h"

#include "text/Utf8.h"

namespace {

using Utf8Char = Cp932Utf8Char;

// The tables are part of the program (see MakeCp932Tables.cpp), made from the C library's "CP932"
// converter; converting opens nothing and cannot fail for want of the system's converter.
const Cp932TableSet& GetTables() {
    return Cp932Tables;
}

}  // namespace

char* DecodeCp932(std::string_view cp932, char* out, Controls controls) {
    const Cp932TableSet& tables = GetTables();
    const auto& single = controls == Controls::Keep ? tables.single : tables.singleNoControls;
    const auto* in = reinterpret_cast<const unsigned char*>(cp932.data());
    const auto* end = in + cp932.size();
    while (in < end) {
        Utf8Char packed;
        // The length test comes before in[1] is read, so a lead byte ending the input falls
        // through to the single table.
        if (IsCp932LeadByte(*in) && end - in >= 2 &&
            (packed = tables.pair[static_cast<unsigned>(in[0]) << 8 | in[1]]).length != 0) {
            in += 2;
        } else {
            // A lead byte without a valid trail is one undecodable byte; the next byte starts
            // afresh.
            packed = single[*in];
            ++in;
        }
        // Copies all four bytes, though out moves by at most three: the length byte lands after
        // the character, where the next copy overwrites it or the caller cuts it off. The spare
        // bytes in Cp932Utf8Bound leave room for this after the last character.
        std::memcpy(out, &packed, sizeof packed);
        out += packed.length;
    }
    return out;
}

std::string Cp932ToUtf8(std::string_view cp932) {
    std::string out(Cp932Utf8Bound(cp932.size()), '\0');
    char* end = DecodeCp932(cp932, out.data(), Controls::Keep);
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

std::string Utf8ToCp932(std::string_view utf8) {
    const Cp932TableSet& tables = GetTables();
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t codePoint = NextCodePoint(utf8, i);
        if (codePoint == EncodingError::InvalidUtf8) {
            throw EncodingError("the text is not valid UTF-8", codePoint);
        }
        // The table covers only the BMP, so higher code points must not index it.
        const std::uint16_t bytes = codePoint < 0x10000 ? tables.encode[codePoint] : NoCp932;
        if (bytes == NoCp932) {
            throw EncodingError(
                "the character " + CodePointName(codePoint) + " cannot be written in CP932",
                codePoint);
        }
        // Two-byte codes hold the lead in the high byte: 0x8BE2 is written as 8B, E2.
        if (bytes > 0xFF) {
            out += static_cast<char>(bytes >> 8);
        }
        out += static_cast<char>(bytes & 0xFF);
    }
    return out;
}

std::string_view Cp932Prefix(std::string_view cp932, std::size_t count) {
    const Cp932TableSet& tables = GetTables();
    const auto* bytes = reinterpret_cast<const unsigned char*>(cp932.data());
    std::size_t at = 0;
    // For 8B E2 41, a count of 1 gives two bytes and a count of 2 all three.
    for (; count > 0 && at < cp932.size(); --count) {
        const bool pair =
            IsCp932LeadByte(bytes[at]) && at + 1 < cp932.size() &&
            tables.pair[static_cast<unsigned>(bytes[at]) << 8 | bytes[at + 1]].length != 0;
        at += pair ? 2 : 1;
    }
    return cp932.substr(0, at);
}

bool Cp932Holds(char32_t c) {
    return c < 0x10000 && GetTables().encode[c] != NoCp932;
}
