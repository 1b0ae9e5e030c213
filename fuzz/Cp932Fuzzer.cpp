// The CP932 decoder and encoder on arbitrary bytes: decoding never fails and gives valid UTF-8
// (also into a caller's buffer, with control characters kept or replaced);
// text that decoded cleanly encodes back and decodes to the same text; encoding either refuses
// with EncodingError or gives bytes that are stable under another round.

#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/FuzzInput.h"
#include "text/Cp932.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string decoded = Cp932ToUtf8(bytes);
    if (!IsValidUtf8(decoded)) {
        FuzzFailure("decoded text is not valid UTF-8");
    }
    // The buffer form: within its bound, the same text, and with Replace no control character.
    for (const Controls controls : {Controls::Keep, Controls::Replace}) {
        std::string buffer(Cp932Utf8Bound(bytes.size()), '\0');
        const char* end = DecodeCp932(bytes, buffer.data(), controls);
        if (end < buffer.data() || end > buffer.data() + buffer.size()) {
            FuzzFailure("DecodeCp932 wrote past its bound");
        }
        buffer.resize(static_cast<std::size_t>(end - buffer.data()));
        if (controls == Controls::Keep && buffer != decoded) {
            FuzzFailure("DecodeCp932 and Cp932ToUtf8 differ");
        }
        if (controls == Controls::Replace &&
            (!IsValidUtf8(buffer) || std::any_of(buffer.begin(), buffer.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
            }))) {
            FuzzFailure("DecodeCp932 let a control character through");
        }
    }
    if (decoded.find("\xEF\xBF\xBD") == std::string::npos) {
        std::string encoded;
        try {
            encoded = Utf8ToCp932(decoded);
        } catch (const EncodingError&) {
            FuzzFailure("decoded text does not encode back");
        }
        if (Cp932ToUtf8(encoded) != decoded) {
            FuzzFailure("round trip changed the text");
        }
    }

    try {
        const std::string encoded = Utf8ToCp932(bytes);
        const std::string again = Cp932ToUtf8(encoded);
        if (!IsValidUtf8(bytes) || Utf8ToCp932(again) != encoded) {
            FuzzFailure("encoding is not stable");
        }
    } catch (const EncodingError&) {
    }
    return 0;
}
