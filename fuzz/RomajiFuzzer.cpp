// The romaji conversion of the name boxes and the search tool on arbitrary text: no crash;
// resolved kana never change when more letters follow; whatever CP932 can hold going in, the
// conversion gives text CP932 can hold, so the search can take it as a condition.

#include <cstdint>
#include <string>

#include "fuzz/FuzzInput.h"
#include "text/Cp932.h"
#include "text/Romaji.h"

namespace {

bool FitsCp932(std::string_view utf8) {
    try {
        Utf8ToCp932(utf8);
        return true;
    } catch (const EncodingError&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Romaji as a box sees it while it is typed: the letters it takes, one at a time.
    std::string typed;
    for (const char c : text) {
        // As much as a name box holds; more only makes each run slower.
        if (IsRomajiLetter(c) && typed.size() < 120) {
            typed += c;
        }
    }
    std::string resolved;
    for (std::size_t length = 0; length <= typed.size(); ++length) {
        const RomajiSplit split = ConvertRomaji(std::string_view(typed).substr(0, length));
        if (!split.kana.starts_with(resolved)) {
            FuzzFailure("resolved kana changed when a letter followed: " + typed.substr(0, length));
        }
        if (!IsValidUtf8(split.kana) || !FitsCp932(split.kana)) {
            FuzzFailure("romaji gave text the search cannot take: " + typed.substr(0, length));
        }
        resolved = split.kana;
    }
    const std::string finished = FinishRomaji(typed);
    if (!finished.starts_with(resolved) || !FitsCp932(finished)) {
        FuzzFailure("finishing changed the resolved kana or left text CP932 cannot hold");
    }

    if (IsValidUtf8(text) && FitsCp932(text)) {
        for (const std::string& converted : {ToNameKana(text), ConvertNameInput(text)}) {
            if (!IsValidUtf8(converted) || !FitsCp932(converted)) {
                FuzzFailure("a name that CP932 held before the conversion no longer fits");
            }
        }
    }
    return 0;
}
