#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a condition text becomes on its way in: typed into a box key by key, committed by an input
// method, pasted or dropped, or given to the command-line search as an option. The window's boxes
// and the tool call the same functions, so every way of entering the same letters ends in the
// same condition. Text is UTF-8 here unless a function says CP932.

/// The kinds of box (and option) a condition is entered into.
enum class ConditionKind {
    Code,  ///< bank or branch code: integer text
    Name,  ///< bank or branch name: half-width kana, romaji converted
};

/// How text arrives.
enum class EntryWay {
    Typed,   ///< keys, or an input method's commit: taken as it stands
    Pasted,  ///< a paste or a drop (and an option of the tool): its first line, ends trimmed
};

/// Text ready to go into a box: what CP932 holds of it, and what was left out.
struct EnteredText {
    /// The text to insert (UTF-8); CP932 can hold every character of it.
    std::string text;
    /// The characters CP932 cannot hold, left out one by one, in order.
    std::vector<char32_t> refused;
    /// Whether a paste brought further lines holding text, which were left out.
    bool linesDropped = false;
};

/// Keeps of utf8 what CP932 can hold; the rest is refused, one character at a time (bytes that
/// are not UTF-8 as NotUtf8, one by one).
EnteredText KeepCp932(std::string_view utf8);

/// Whether c is dropped at either end of a condition: ASCII or ideographic space, tab, a line
/// break (LF, CR, VT, FF, NEL, U+2028, U+2029) or a no-break space.
bool IsConditionSpace(char32_t c);

/// utf8 without condition spaces at either end.
std::string_view TrimSpaces(std::string_view utf8);

/// A condition as the search takes it (CP932 in, CP932 out): the box's text without spaces, tabs
/// and line breaks at either end.
std::string TrimCondition(std::string_view cp932);

/// The line a paste brings: its first line that holds more than spaces, trimmed. linesDropped
/// tells whether a later line held text too.
std::string_view PastedLine(std::string_view utf8, bool* linesDropped = nullptr);

/// Whether utf8 holds a kanji (a CJK ideograph, 々, 〆 or 〇): a name entered with one is a
/// written name and is kept as it was written.
bool HoldsKanji(std::string_view utf8);

/// A code as entered: full-width digits become ASCII digits; any other character stays.
std::string CodeInput(std::string_view utf8);

/// The romaji typing of a name box, one piece of text at a time (a key's text, an input method's
/// commit, a paste).
///
/// - Lowercase romaji becomes half-width katakana as an input method's romaji table converts it;
///   letters that may still become a syllable wait in Pending().
/// - A capital starts a word in Latin letters, kept as typed (the directory holds JR, UFJ,
///   DANDAN); lowercase letters after a single capital belong to it (Shinjuku). CapitalsAsKana
///   reads such words as romaji when a search finds nothing as written.
/// - ā ī ū ē ō (and â î û ê ô) are long vowels, spelt as the directory spells them: ā as ｰ, ī and
///   ē with ｲ, ū with ｳ, ō with ｳ (ﾄｳｷﾖｳ) but as ｵｵ at the start of a word (ｵｵｻｶ).
/// - Kana and full-width letters and digits become half-width; ・ and 。 become the directory's "."
/// - A piece that holds a kanji is a written name: it goes in as written.
class NameTyping {
public:
    /// Takes piece, entered with before (the box's text before the caret, without the pending
    /// letters) in front of it; returns what goes into the box before the pending letters.
    EnteredText Type(std::string_view piece, std::string_view before);
    /// Backspace: drops the last pending letter; false when none was pending.
    bool Backspace();
    /// Ends the typing: the pending letters resolve (a trailing n as ﾝ, the rest as typed) and
    /// are handed back to go into the box.
    std::string Finish();
    /// Drops the pending letters unresolved.
    void Discard();
    /// The letters still waiting to become kana, as typed.
    const std::string& Pending() const { return m_pending; }

    /// Text entered whole (a paste, an input method's commit) at the caret with before in front of
    /// it, as EnterText enters it, and kept in mind as typed letters are for Spelling.
    EnteredText Enter(std::string_view utf8, std::string_view before, EntryWay way);
    /// The Latin letters (LatinSpelling) that the box's whole text was typed or entered as here,
    /// when it was; empty otherwise. boxText is the box's text with the pending letters resolved
    /// (UTF-8). A name typed as tokyo shows ﾄｷｮ and is searched by the reading of tokyo.
    std::string Spelling(std::string_view boxText) const;

private:
    // Type without keeping it in mind.
    EnteredText TypePiece(std::string_view piece, std::string_view before);
    // Keeps in mind what went in after before: entered, made from piece.
    void Record(std::string_view piece, std::string_view before, const std::string& entered);
    // Resolves the pending letters without ending the typing.
    std::string Resolve();

    std::string m_pending;  // lowercase romaji, "-" and "'"
    // While the typing goes on: the character typed last, and the Latin word it stands in (a
    // LatinWord; -1 once typing starts afresh, when the text before the caret tells).
    char32_t m_last = 0;
    int m_word = -1;
    // The box's text as the entries here have made it, what they were made from, and whether
    // that was Latin letters alone.
    std::optional<std::string> m_made{std::string()};
    std::string m_letters;
    bool m_lettersOnly = true;
};

/// Text entered whole into a box of kind, with before in front of it (nothing when it is a tool
/// option): a paste's first line trimmed; a name through NameTyping to the end; a code with its
/// full-width digits as ASCII; the characters CP932 cannot hold left out.
EnteredText EnterText(ConditionKind kind, std::string_view utf8, std::string_view before,
                      EntryWay way);

/// Latin letters as the search takes them (ASCII): macrons and circumflexes left off (Tōkyō is
/// Tokyo), full-width letters, digits and signs as ASCII; nothing when utf8 holds any other
/// character (kana, kanji).
std::optional<std::string> LatinSpelling(std::string_view utf8);

/// The name condition (CP932) with each Latin word that holds a capital and reads as romaji to
/// the end (SHINJUKU, Shinjuku, Toukyou) in its half-width kana; nothing when no word does. The
/// search takes it when the condition as written finds nothing.
std::optional<std::string> CapitalsAsKana(std::string_view cp932);
