#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

/// Whether a name condition (CP932) is a written one: it holds a double-byte character, which no
/// kana field holds (a kanji, 々, full-width letters or digits, hiragana, full-width katakana).
bool IsWrittenName(std::string_view cp932);

/// A variant kanji and the common form the comparison form writes it as (UTF-8).
struct KanjiVariant {
    std::string_view variant;
    std::string_view common;
};

/// Every variant kanji the comparison form folds, with its common form.
std::span<const KanjiVariant> KanjiVariants();

/// The comparison form of a written name (CP932 in, UTF-8 out), in which the ways the directory
/// writes one name become one text: full-width letters, digits and signs as ASCII and the
/// ideographic space as a space; half-width katakana, hiragana and small kana as large full-width
/// katakana, a voiced or semi-voiced mark joined to its kana (ｶﾞ, か゛ and が as ガ); variant kanji
/// as their common form; and カ, ケ and ガ (so also ヵ, ヶ, か, け, が) between two kanji as one
/// mark, U+FFFE. Bytes that start no CP932 character are U+FFFD. Each double-byte character is
/// taken whole, so nothing matches half of one.
std::string WrittenComparisonForm(std::string_view cp932);

/// Which name a written condition is for.
enum class WrittenNameKind {
    /// A bank name: a trailing 銀行 is left out, and 信用金庫, 信用組合, 農業協同組合, 労働金庫 and
    /// 信用農業協同組合連合会 are taken in the directory's short forms 信金, 信組, 農協, 労金,
    /// 信連.
    Bank,
    /// A branch name: a trailing 支店 is left out.
    Branch,
};

/// A written name condition, ready to be looked for in the written name fields of the directory.
/// FoundIn reuses a buffer of its own, so one object serves one thread at a time.
class WrittenCondition {
public:
    /// The condition as typed (CP932), for a bank or a branch name; with whole, found only as the
    /// whole field (a bank name with its kind's ending: 千葉銀行 is 千葉, not 千葉興業).
    WrittenCondition(std::string_view cp932, WrittenNameKind kind, bool whole = false);

    /// Whether the written field (CP932) holds the condition, both in comparison form and
    /// without spaces (岡崎 信用金庫 is 岡崎信用金庫).
    bool FoundIn(std::string_view cp932Field) const;

    /// The comparison forms the condition stands for; a field holding any one of them matches. A
    /// カ, ケ or ガ at an edge of the condition next to a kanji may stand between two kanji in the
    /// field or not, so such a condition has two forms for each such edge.
    const std::vector<std::string>& Forms() const { return m_forms; }

    /// CP932 byte strings of which every field that holds the condition contains at least one,
    /// for a scan that looks at raw bytes before dividing lines; empty when there is no short
    /// list of them (a condition of kana, letters or digits alone).
    const std::vector<std::string>& Anchors() const { return m_anchors; }

private:
    std::vector<std::string> m_forms;
    std::vector<std::string> m_anchors;
    // Without anchors: raw forms of which a field that holds the condition has one.
    std::vector<std::string> m_clues;
    bool m_whole = false;
    mutable std::string m_folded;
};
