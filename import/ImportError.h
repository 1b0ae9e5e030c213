#pragma once

// What every stage of the import shares: its failure, its limits, and how its messages name
// records and sizes.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

/// A failed import: the message says what is wrong and where (UTF-8, for the terminal).
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The largest package member or source file the import reads (the real data is a few MiB).
inline constexpr std::uintmax_t MaxInputBytes = 64 * 1024 * 1024;

/// The deepest nesting of JSON arrays and objects the import reads (the real data has four).
inline constexpr int MaxJsonDepth = 32;

/// The most bad records, or changed records of each kind, that one message or report lists.
inline constexpr std::size_t MaxListed = 20;

/// text cut to its first maxChars characters with "…" after them, so that a field of any length
/// keeps a message readable; bytes that are not UTF-8 count one character each.
std::string Abridged(std::string_view text, std::size_t maxChars = 64);

/// The problems found in a source: the first MaxListed messages, and how many there were.
class ProblemList {
public:
    /// Notes one problem.
    void Add(std::string message);
    /// Notes one problem whose message make() gives, made only while the list has room (a
    /// source of millions of bad entries is counted, not spelt out).
    template <typename MakeMessage>
    void Note(MakeMessage&& make) {
        if (m_listed.size() < MaxListed) {
            m_listed.push_back(make());
        }
        ++m_count;
    }
    /// How many problems were noted.
    std::size_t Count() const { return m_count; }
    /// The first MaxListed of them.
    const std::vector<std::string>& Listed() const { return m_listed; }

private:
    std::vector<std::string> m_listed;
    std::size_t m_count = 0;
};

/// "WHAT が大きすぎます", for an input past MaxInputBytes.
ImportError TooLarge(const std::string& what, std::uintmax_t size);

/// 1234567 as "1,234,567", for sizes and counts a person reads.
std::string Grouped(std::uintmax_t value);

/// "銀行 CODE", where a message names a bank.
std::string BankWhere(const std::string& code);

/// "銀行 CODE 支店 CODE", where a message names a branch.
std::string BranchWhere(const std::string& bank, const std::string& branch);
