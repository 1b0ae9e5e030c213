// The romaji conversion of the name boxes and the search tool on arbitrary text: no crash;
// resolved kana never change when more letters follow; whatever goes into a box is text CP932
// can hold, so the search can take it as a condition; a name typed one character at a time ends
// as the same text as in one piece, so the window and the tool agree; the reading of capitals
// is kana the search can take.

#include <cstdint>
#include <string>

#include "fuzz/FuzzInput.h"
#include "text/ConditionInput.h"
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

    for (const ConditionKind kind : {ConditionKind::Code, ConditionKind::Name}) {
        for (const EntryWay way : {EntryWay::Typed, EntryWay::Pasted}) {
            const EnteredText entered = EnterText(kind, text, {}, way);
            if (!IsValidUtf8(entered.text) || !FitsCp932(entered.text)) {
                FuzzFailure("entered text the search cannot take");
            }
        }
    }
    if (IsValidUtf8(text) && !HoldsKanji(text) && text.size() < 400) {
        const EnteredText whole = EnterText(ConditionKind::Name, text, {}, EntryWay::Typed);
        NameTyping typing;
        std::string box;
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t start = i;
            NextCodePoint(text, i);
            box += typing.Type(text.substr(start, i - start), box).text;
        }
        box += typing.Finish();
        if (box != whole.text) {
            FuzzFailure("typed one character at a time, a name ends otherwise than whole");
        }
        if (const auto reading = CapitalsAsKana(Utf8ToCp932(whole.text))) {
            if (!IsValidUtf8(Cp932ToUtf8(*reading))) {
                FuzzFailure("the reading of capitals is no text");
            }
        }
    }
    return 0;
}
