// The width conversion and the importer's name form on arbitrary text: no crash; valid UTF-8
// stays valid and converting twice changes nothing more; a name the importer accepts is CP932
// that the search takes as one field, already in the form the name conditions are searched in.

#include <cstdint>
#include <string>

#include "fuzz/FuzzInput.h"
#include "import/DirectoryName.h"
#include "import/ImportError.h"
#include "search/Matching.h"
#include "text/Cp932.h"
#include "text/KanaWidth.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string half = ToHalfWidth(text);
    if (IsValidUtf8(text)) {
        if (!IsValidUtf8(half)) {
            FuzzFailure("ToHalfWidth made invalid UTF-8");
        }
        if (ToHalfWidth(half) != half) {
            FuzzFailure("ToHalfWidth is not done after one pass");
        }
    }

    // The importer's names come from JSON strings, which are always valid UTF-8.
    if (!IsValidUtf8(text)) {
        return 0;
    }
    std::string name;
    try {
        name = DirectoryName(text);
    } catch (const ImportError& error) {
        if (!IsValidUtf8(error.what())) {
            FuzzFailure("DirectoryName's message is not UTF-8");
        }
        return 0;
    }
    if (name.empty() || name.find_first_of(std::string(",\r\n\x1A\0", 5)) != std::string::npos) {
        FuzzFailure("a directory name the search cannot hold as one field");
    }
    if (Cp932ToUtf8(name).find("\xEF\xBF\xBD") != std::string::npos) {
        FuzzFailure("a directory name that is not CP932 text");
    }
    if (NormalizeKana(name) != name) {
        FuzzFailure("a directory name not in the search form");
    }
    return 0;
}
