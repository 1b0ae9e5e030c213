#pragma once

#include <cstring>
#include <string_view>

#include "text/PairSearch.h"
#ifndef __GLIBC__
#include <algorithm>
#include <functional>
#endif

/// Where needle first occurs in [begin, end), or nullptr. Linear in the haystack for every needle:
/// glibc's memmem compares at most 256 bytes per position for short needles and uses the Two-Way
/// algorithm for longer ones; other C libraries (Windows' has no memmem) get a search of their
/// own with the same bound. Two bytes (one kanji) are looked for by FindPair. An empty needle is
/// found at begin.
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
#ifdef __GLIBC__
    return static_cast<const char*>(
        ::memmem(begin, static_cast<std::size_t>(end - begin), needle.data(), needle.size()));
#else
    // Short needles: each candidate found with memchr costs at most the needle's length.
    if (needle.size() <= 64) {
        const char first = needle.front();
        const char* const last = end - needle.size();
        for (const char* at = begin; at <= last; ++at) {
            at = static_cast<const char*>(
                std::memchr(at, first, static_cast<std::size_t>(last - at) + 1));
            if (at == nullptr) {
                return nullptr;
            }
            if (std::memcmp(at + 1, needle.data() + 1, needle.size() - 1) == 0) {
                return at;
            }
        }
        return nullptr;
    }
    // Long ones: Boyer-Moore's good-suffix rule keeps the first match linear in the haystack.
    const char* const found =
        std::search(begin, end, std::boyer_moore_searcher(needle.begin(), needle.end()));
    return found == end ? nullptr : found;
#endif
}

/// The last byte in [begin, end) that equals byte, or nullptr.
inline const char* FindLastByte(const char* begin, const char* end, char byte) {
#ifdef __GLIBC__
    return static_cast<const char*>(::memrchr(begin, byte, static_cast<std::size_t>(end - begin)));
#else
    for (const char* at = end; at != begin;) {
        if (*--at == byte) {
            return at;
        }
    }
    return nullptr;
#endif
}

/// Whether needle occurs anywhere in text.
inline bool ContainsBytes(std::string_view text, std::string_view needle) {
    return FindBytes(text.data(), text.data() + text.size(), needle) != nullptr;
}
