// The width conversion and the importer's name form on arbitrary text: no crash; valid UTF-8
// stays valid and converting twice changes nothing more; a name the importer accepts is CP932
// that the search takes as one field, already in the form the name conditions are searched in.
// And the reading of arbitrary bytes as a kana field: every part of its reading key passes the
// quick test against the field and is found through the bytes the scan looks for.

#include <cstdint>
#include <string>

#include "fuzz/FuzzInput.h"
#include "import/DirectoryName.h"
#include "import/ImportError.h"
#include "search/Matching.h"
#include "search/ReadingCondition.h"
#include "text/Cp932.h"
#include "text/KanaWidth.h"
#include "text/Reading.h"

namespace {

void CheckReading(std::string_view field) {
    const std::string key = KanaReadingKey(field);
    std::string startsKey;
    std::string starts;
    KanaReadingStarts(field, startsKey, starts);
    if (startsKey != key || starts.size() != key.size() || (!key.empty() && starts[0] == 0)) {
        FuzzFailure("where kana begin does not go with the reading key");
    }
    const KanaSet have = KanaIn(field);
    const bool letters = (have >> 63) != 0;
    constexpr std::size_t Longest = 12;
    for (std::size_t at = 0; at < key.size() && at < 64; ++at) {
        for (std::size_t length = 1; length <= Longest && at + length <= key.size(); ++length) {
            const std::string part = key.substr(at, length);
            // A part that starts inside a kana's reading is no reading of its own.
            if (starts[at] == 0) {
                continue;
            }
            if (!MayHold(have, KanaNeededFor(part))) {
                FuzzFailure("the quick test turns away a field that reads as " + part);
            }
            const ReadingCondition condition({part}, false);
            if (!condition.FoundIn(field)) {
                FuzzFailure("a field does not read as a part of its own reading: " + part);
            }
            bool needle = condition.Needles().empty() || letters;
            for (const std::string& byte : condition.Needles()) {
                needle = needle || field.find(byte) != std::string_view::npos;
            }
            if (!needle) {
                FuzzFailure("the scan would pass over a field that reads as " + part);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckReading(text.substr(0, 48));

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
