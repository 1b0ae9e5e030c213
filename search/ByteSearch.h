#pragma once

#include <cstring>
#include <string_view>

#include "search/PairSearch.h"

/// Where needle first occurs in [begin, end), or nullptr. Linear in the haystack for every needle:
/// glibc's memmem compares at most 256 bytes per position for short needles and uses the Two-Way
/// algorithm for longer ones; two bytes are looked for by FindPair. An empty needle is found at
/// begin.
inline const char* FindBytes(const char* begin, const char* end, std::string_view needle) {
    // memmem's pointers must not be null, which empty views may hold.
    if (needle.size() > static_cast<std::size_t>(end - begin)) {
        return nullptr;
    }
    if (needle.empty()) {
        return begin;
    }
    if (needle.size() == 2) {
        return FindPair(begin, end, needle[0], needle[1]);
    }
    return static_cast<const char*>(
        ::memmem(begin, static_cast<std::size_t>(end - begin), needle.data(), needle.size()));
}

/// Whether needle occurs anywhere in text.
inline bool ContainsBytes(std::string_view text, std::string_view needle) {
    return FindBytes(text.data(), text.data() + text.size(), needle) != nullptr;
}
