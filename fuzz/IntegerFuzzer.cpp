// The code field's integer conversion against a restatement of what it accepts and rejects.

#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/FuzzInput.h"
#include "fuzz/Reference.h"
#include "search/CodeField.h"
#include "search/SearchError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A field never holds a NUL byte (it ends the field), so neither does a converted text.
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(std::min(text.find('\0'), text.size()));
    const auto expected = reference::Integer(text);
    try {
        const int value = ConvertCodeField(text);
        if (!expected || *expected != value) {
            FuzzFailure("[" + text + "] converted to " + std::to_string(value));
        }
        for (const int digits : {3, 4}) {
            if (FormatCode(value, digits) != reference::Padded(value, digits)) {
                FuzzFailure("display of " + std::to_string(value));
            }
        }
    } catch (const SearchError& error) {
        if (expected) {
            FuzzFailure("[" + text + "] refused, expected " + std::to_string(*expected));
        }
        if (error.what() != reference::NotAnInteger(text)) {
            FuzzFailure("message for [" + text + "]");
        }
    }
    return 0;
}
