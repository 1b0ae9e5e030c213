#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reading keys: one spelling for every way a name is written in Latin letters or read from its
// half-width kana. Hepburn, Kunrei and the input methods' spellings become one (shi and si, chi
// and ti, tsu and tu, fu and hu, ji, zi and di), long vowels count once however they are written
// (Tokyo, Toukyou, Tohkyoh and ﾄｳｷﾖｳ), m before b, m and p is n, a doubled consonant is the
// small tsu that the directory writes large (Hokkaido and ﾎﾂｶｲﾄﾞｳ), and a large ﾔ, ﾕ or ﾖ after
// an i-kana reads either way (ｷﾖ as kyo or kiyo, so ｷﾖｳﾄ answers Kyoto and ｷﾖｻﾄ Kiyosato).
// The kana side and the letter side are folded by the same steps, so comparing keys compares
// readings, not lists of spellings.

/// The reading key of half-width katakana text (CP932), such as a kana field of the directory:
/// ﾞ and ﾟ join the kana before them, small kana read as their large ones, ASCII letters are
/// read as Latin letters, digits stay, everything else (the long-vowel "-", signs, spaces, bytes
/// of double-byte characters) is left out.
std::string KanaReadingKey(std::string_view cp932);

/// The same, into out (cleared first), for a search that folds one field after another.
void KanaReadingKeyInto(std::string_view cp932, std::string& out);

/// The reading key of kana text as KanaReadingKeyInto makes it, with starts: for each letter of the
/// key, 1 where a kana (or a Latin letter) begins its reading, else 0 (the a of ｻﾞ's za). A
/// condition is found in a field's reading only where a kana begins (Akita is not in
/// ﾐﾔｻﾞｷﾀｲﾖｳ's myazakitaiyo).
void KanaReadingStarts(std::string_view cp932, std::string& key, std::string& starts);

/// The reading key of Latin letters (ASCII; any case; spaces, hyphens, apostrophes, dots and
/// other signs are left out, digits stay), as romaji is printed.
std::string LatinReadingKey(std::string_view ascii);

/// The reading keys a Latin condition stands for: its letters read as romaji, and, for each word
/// of two to four capitals (UFJ, SMBC, GMO), also spelt out by the letters' names as the
/// directory's kana write them (ﾕ-ｴﾌｼﾞｴｲ). At most eight keys; the first is LatinReadingKey.
std::vector<std::string> LatinReadingKeys(std::string_view ascii);

/// The reading key of kana followed by Latin letters (both may be empty), folded as one text: a
/// name's key with its kind's ending (ｼﾝｷﾝ after a shinkin bank's name).
std::string JoinedReadingKey(std::string_view cp932Kana, std::string_view asciiTail);

/// A set of half-width kana, one bit each (small kana count as their large ones), with one more
/// bit for "holds an ASCII letter".
using KanaSet = std::uint64_t;

/// The kana that occur in cp932.
KanaSet KanaIn(std::string_view cp932);

/// Kana that every text whose reading key holds key must contain, unless the text holds an
/// ASCII letter: a quick test that passes over most fields without folding them.
KanaSet KanaNeededFor(std::string_view key);

/// Whether a text holding the kana of have can hold the reading key that needs needed.
constexpr bool MayHold(KanaSet have, KanaSet needed) {
    constexpr KanaSet Letter = KanaSet{1} << 63;
    return (have & Letter) != 0 || (have & needed) == needed;
}
