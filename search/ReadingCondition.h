#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/NameWords.h"
#include "text/Reading.h"

/// A name condition compared by reading: its reading keys against the reading key of a kana
/// field. FoundIn reuses buffers of its own, so one object serves one thread at a time.
class ReadingCondition {
public:
    /// A condition with these keys (LatinReadingKeys or KanaReadingKey), found anywhere in a
    /// field's key, or, with whole, as the whole key only (a name that says its kind, whose
    /// ending is part of the keys: Too Shinkin Bank is ﾄｳｼﾝｷﾝ, not ﾐﾄｼﾝｷﾝ).
    ReadingCondition(std::vector<std::string> keys, bool whole);

    /// Whether the kana field (CP932) reads as the condition.
    bool FoundIn(std::string_view cp932Field) const;

    /// The keys, for tests and for the tool's explanations.
    const std::vector<std::string>& Keys() const { return m_keys; }

    /// Bytes of which every kana field that reads as the condition without Latin letters holds
    /// at least one: for each key its rarest needed kana. Empty when some key needs none.
    const std::vector<std::string>& Needles() const { return m_needles; }

private:
    // Whether the field, whose key m_key holds, holds key where a kana begins.
    bool HoldsReading(std::string_view cp932Field, std::string_view key) const;

    std::vector<std::string> m_keys;
    std::vector<KanaSet> m_needed;
    std::vector<std::string> m_needles;
    bool m_whole;
    // The last field folded and what it gave: a bank's lines follow one another with one name.
    mutable std::string m_lastField;
    mutable bool m_lastFound = false;
    mutable bool m_lastKnown = false;
    mutable std::string m_key;
    mutable std::string m_startsKey;
    mutable std::string m_starts;
};

/// A bank's kind from its code (field 0, four digits): the ranges the directory gives each kind
/// (0001-0999 and 9900 banks, 1000s shinkin, 2000-2899 shinkumi, 2900s rokin, 3000-9449 the
/// agricultural and 9450-9499 the fishery cooperatives); None for anything else.
BankKind KindOfBankCode(std::string_view code);

/// Whether a bank of the code can be of kind: a trust bank is among the banks.
bool CodeMayBeOfKind(std::string_view code, BankKind kind);

/// The codes (four digits) of the banks whose published English name is the Latin bank name
/// condition, with its kind where it says one (MUFG Bank, Sumitomo Mitsui Banking
/// Corporation, Japan Post Bank); empty when none is.
std::vector<std::string> EnglishNameCodes(std::string_view asciiCore, BankKind kind);
