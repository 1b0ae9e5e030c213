/*
 * Builds the wording shared by the import's messages, cutting codes taken from the input to a
 * bounded length, and counts problems beyond those it lists.
 */
#include "import/ImportError.h"

#include "text/Utf8.h"

std::string Grouped(std::uintmax_t value) {
    std::string digits = std::to_string(value);
    // Works from the right, so positions still to come do not shift: 1234567 becomes 1234,567 and
    // then 1,234,567.
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, ',');
    }
    return digits;
}

ImportError TooLarge(const std::string& what, std::uintmax_t size) {
    return ImportError(what + " が大きすぎます (" + Grouped(size) + " バイト、上限 " +
                       std::to_string(MaxInputBytes / (1024 * 1024)) + " MiB)");
}

std::string BankWhere(const std::string& code) {
    return "銀行 " + Abridged(code);
}

std::string BranchWhere(const std::string& bank, const std::string& branch) {
    return "銀行 " + Abridged(bank) + " 支店 " + Abridged(branch);
}

std::string Abridged(std::string_view text, std::size_t maxChars) {
    std::size_t at = 0;
    for (std::size_t chars = 0; at < text.size(); ++chars) {
        // Reached only while text remains, so a text of exactly maxChars characters comes back
        // whole, without the ellipsis.
        if (chars == maxChars) {
            return std::string(text.substr(0, at)) + "…";
        }
        std::size_t next = at;
        // A byte that does not decode is stepped over alone, so the loop always advances.
        at = NextCodePoint(text, next) == NotUtf8 ? at + 1 : next;
    }
    return std::string(text);
}

void ProblemList::Add(std::string message) {
    if (m_listed.size() < MaxListed) {
        m_listed.push_back(std::move(message));
    }
    ++m_count;
}
