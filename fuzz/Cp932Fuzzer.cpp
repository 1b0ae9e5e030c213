// The CP932 decoder and encoder on arbitrary bytes: decoding never fails and gives valid UTF-8;
// text that decoded cleanly encodes back and decodes to the same text; encoding either refuses
// with EncodingError or gives bytes that are stable under another round.

#include <cstdint>
#include <string>

#include "Cp932.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string decoded = Cp932ToUtf8(bytes);
    if (!IsValidUtf8(decoded)) {
        FuzzFailure("decoded text is not valid UTF-8");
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
