#pragma once

#include <stdexcept>
#include <string>

/// A failed search step: what() is the user's message in CP932.
class SearchError : public std::runtime_error {
public:
    explicit SearchError(const std::string& message) : std::runtime_error(message) {}
};
