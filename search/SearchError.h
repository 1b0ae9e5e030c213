#pragma once

#include <stdexcept>
#include <string>

/// A failed search step: what() is the user's message in CP932; RowCount() is the number of
/// complete rows a search run had handed on before it stopped.
class SearchError : public std::runtime_error {
public:
    explicit SearchError(const std::string& message, int rowCount = 0)
        : std::runtime_error(message), m_rowCount(rowCount) {}

    /// Rows handed on before the failure (0 for a failure outside a run).
    int RowCount() const noexcept { return m_rowCount; }

private:
    int m_rowCount;
};
