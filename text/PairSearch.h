#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/// Where the two bytes first and second first stand side by side in [begin, end), or nullptr.
/// Sixteen places at a time where the processor has SSE2: a two-byte needle (one kanji) is where
/// memmem is slowest, looking at every byte on its own.
inline const char* FindPair(const char* begin, const char* end, char first, char second) {
    const char* at = begin;
#if defined(__SSE2__)
    const __m128i wantFirst = _mm_set1_epi8(first);
    const __m128i wantSecond = _mm_set1_epi8(second);
    // Each step reads 17 bytes: 16 places and the byte after the last.
    while (end - at > 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
        const int hits = _mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(here, wantFirst), _mm_cmpeq_epi8(next, wantSecond)));
        if (hits != 0) {
            return at + __builtin_ctz(static_cast<unsigned>(hits));
        }
        at += 16;
    }
#endif
    for (; end - at >= 2; ++at) {
        if (at[0] == first && at[1] == second) {
            return at;
        }
    }
    return nullptr;
}
