#pragma once

#include <string>
#include <string_view>

/// Romaji typed so far, split where it stops resolving.
struct RomajiSplit {
    /// The resolved part: half-width katakana, with letters that start no syllable as typed.
    std::string kana;
    /// The tail that may still become a syllable with more letters ("k", "sh", "n", "xts").
    std::string pending;
};

/// Whether c is taken by romaji input: a lowercase letter, "-" (the long-vowel mark) or "'".
bool IsRomajiLetter(char c);

/// Converts romaji as an input method's table does, as far as the letters resolve; the unresolved
/// tail is handed back as typed. Resolved text never changes when more letters follow.
RomajiSplit ConvertRomaji(std::string_view typed);

/// Converts romaji to the end, as when typing is over: a trailing n becomes ﾝ, and letters that
/// form no syllable stay as typed.
std::string FinishRomaji(std::string_view typed);

/// Hiragana, full-width katakana and full-width ASCII (UTF-8) to the half-width form the name
/// conditions take: ToHalfWidth, with ｧ ｩ ｫ written as the directory's ｱ ｳ ｵ and the kana that
/// have no half-width form as their large ones (ヰ as ｲ). Half-width katakana stays as it is.
std::string ToNameKana(std::string_view utf8);
