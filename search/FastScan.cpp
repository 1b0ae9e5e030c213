#include "search/FastScan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/DataText.h"
#include "text/ByteSearch.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A byte buffer that grows with realloc, which moves large blocks by remapping pages instead of
// copying them, so a very long line never needs its old and new copies side by side.
class GrowingBuffer {
public:
    char* Data() { return m_data.get(); }
    std::size_t Capacity() const { return m_capacity; }

    void Reserve(std::size_t capacity) {
        if (capacity <= m_capacity) {
            return;
        }
        capacity = std::max(capacity, m_capacity * 2);
        void* grown = std::realloc(m_data.get(), capacity);
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        static_cast<void>(m_data.release());
        m_data.reset(static_cast<char*>(grown));
        m_capacity = capacity;
    }

private:
    struct Free {
        void operator()(char* data) const { std::free(data); }
    };
    std::unique_ptr<char, Free> m_data;
    std::size_t m_capacity = 0;
};

// Byte strings of which every matching line holds at least one, taken from the most telling
// condition as far as one can tell without reading: the one whose shortest string is the longest,
// fewer strings on a tie, names before codes after that (digits stand in every line). A code or
// kana name is its own bytes; a written name is its anchors (see WrittenCondition::Anchors), with
// its search form for the lines that have no written names, unless an anchor is inside it.
// Empty when no condition is set: then every line matches.
std::vector<std::string_view> TellingNeedles(const SearchConditions& conditions) {
    std::vector<std::string_view> best;
    std::size_t bestShortest = 0;
    const auto consider = [&](std::vector<std::string_view> needles) {
        if (needles.empty()) {
            return;
        }
        std::size_t shortest = needles.front().size();
        for (const std::string_view needle : needles) {
            shortest = std::min(shortest, needle.size());
        }
        if (shortest > bestShortest ||
            (shortest == bestShortest && shortest > 0 && needles.size() < best.size())) {
            best = std::move(needles);
            bestShortest = shortest;
        }
    };
    const auto name = [&](const std::string& searchForm,
                          const std::optional<WrittenCondition>& written) {
        if (!written) {
            consider({searchForm});
            return;
        }
        if (written->Anchors().empty()) {
            return;
        }
        std::vector<std::string_view> needles(written->Anchors().begin(), written->Anchors().end());
        const bool covered = std::any_of(needles.begin(), needles.end(), [&](std::string_view a) {
            return searchForm.find(a) != std::string::npos;
        });
        if (!covered) {
            needles.push_back(searchForm);
        }
        consider(std::move(needles));
    };
    name(conditions.branchName, conditions.branchWritten);
    name(conditions.bankName, conditions.bankWritten);
    consider({conditions.branchCode});
    consider({conditions.bankCode});
    return best;
}

// Whether byte ends a line: a CR (with one LF right after it belonging to it) or a lone LF.
constexpr bool IsLineEnd(char byte) {
    return byte == LineEnd || byte == LineFeed;
}

// The first CR or LF in [begin, end), or nullptr; sixteen bytes at a time where the processor has
// SSE2, as memchr looks for one byte.
const char* FindLineEnd(const char* begin, const char* end) {
    const char* at = begin;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8(LineEnd);
    const __m128i lf = _mm_set1_epi8(LineFeed);
    for (; end - at >= 16; at += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const int hits =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(here, cr), _mm_cmpeq_epi8(here, lf)));
        if (hits != 0) {
            return at + __builtin_ctz(static_cast<unsigned>(hits));
        }
    }
#endif
    for (; at < end; ++at) {
        if (IsLineEnd(*at)) {
            return at;
        }
    }
    return nullptr;
}

// The last CR or LF in [begin, end), or nullptr.
const char* FindLastLineEnd(const char* begin, const char* end) {
    const char* at = end;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8(LineEnd);
    const __m128i lf = _mm_set1_epi8(LineFeed);
    for (; at - begin >= 16; at -= 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 16));
        const int hits =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(here, cr), _mm_cmpeq_epi8(here, lf)));
        if (hits != 0) {
            return at - 16 + (31 - __builtin_clz(static_cast<unsigned>(hits)));
        }
    }
#endif
    while (at != begin) {
        if (IsLineEnd(*--at)) {
            return at;
        }
    }
    return nullptr;
}

// The scan of the complete lines of one buffer: [begin, end) starts a line and ends with a line
// end (a CR, or an LF).
class LineScan {
public:
    LineScan(const SearchConditions& conditions, const MatchReceiver& receiver)
        : m_conditions(conditions),
          m_needles(TellingNeedles(conditions)),
          m_hits(m_needles.size()),
          m_receiver(receiver) {}

    void Lines(const char* begin, const char* end) {
        if (m_needles.empty()) {
            EveryLine(begin, end);
        } else {
            AroundHits(begin, end);
        }
    }

    // A line with no line end: the last one of the data.
    void LastLine(std::string_view line) { Consider(line); }

private:
    void Consider(std::string_view line) {
        if (MatchesConditions(m_conditions, line)) {
            m_receiver(line);
        }
    }

    // The start of the line after the one ending at lineEnd; end is one past a line end, so an LF
    // right after a CR is always inside the buffer when another line follows.
    static const char* NextLine(const char* lineEnd, const char* end) {
        const char* next = lineEnd + 1;
        return *lineEnd == LineEnd && next < end && *next == LineFeed ? next + 1 : next;
    }

    void EveryLine(const char* pos, const char* end) {
        while (pos < end) {
            const char* stop = FindLineEnd(pos, end);
            Consider({pos, static_cast<std::size_t>(stop - pos)});
            pos = NextLine(stop, end);
        }
    }

    // The first place at or after pos where a needle occurs, or nullptr. Each needle's next place
    // is kept until the scan passes it, so every needle is looked for once over the buffer.
    const char* FirstHit(const char* pos, const char* end) {
        const char* first = nullptr;
        for (std::size_t k = 0; k < m_needles.size(); ++k) {
            Hit& hit = m_hits[k];
            if (!hit.known || (hit.at != nullptr && hit.at < pos)) {
                hit.at = FindBytes(pos, end, m_needles[k]);
                hit.known = true;
            }
            if (hit.at != nullptr && (first == nullptr || hit.at < first)) {
                first = hit.at;
            }
        }
        return first;
    }

    void AroundHits(const char* pos, const char* end) {
        for (Hit& hit : m_hits) {
            hit.known = false;
        }
        while (pos < end) {
            const char* hit = FirstHit(pos, end);
            if (hit == nullptr) {
                return;
            }
            // Lines before the hit's line hold no occurrence, so they cannot match.
            const char* start = pos;
            if (const char* before = FindLastLineEnd(pos, hit)) {
                start = NextLine(before, end);
            }
            if (hit < start) {
                // The hit began on the LF of a CR LF: it belongs to no line.
                pos = start;
                continue;
            }
            const char* stop = FindLineEnd(hit, end);
            Consider({start, static_cast<std::size_t>(stop - start)});
            pos = NextLine(stop, end);
        }
    }

    // Where a needle occurs next in the buffer being scanned, once looked for.
    struct Hit {
        const char* at = nullptr;
        bool known = false;
    };

    const SearchConditions& m_conditions;
    std::vector<std::string_view> m_needles;
    std::vector<Hit> m_hits;
    const MatchReceiver& m_receiver;
};

}  // namespace

void ScanMatchingLines(DataFile& file, const SearchConditions& conditions, std::size_t blockSize,
                       const MatchReceiver& receiver) {
    blockSize = std::max<std::size_t>(blockSize, 1);
    LineScan scan(conditions, receiver);
    DataText text(file);
    GrowingBuffer buffer;
    // [begin, length) of the buffer is the line read so far, with no line end in it.
    std::size_t begin = 0;
    std::size_t length = 0;
    // The last line ended at a CR that was the last byte read, so an LF that comes next belongs to
    // its end.
    bool lfMayFollow = false;
    for (;;) {
        if (begin > 0) {
            std::memmove(buffer.Data(), buffer.Data() + begin, length - begin);
            length -= begin;
            begin = 0;
        }
        buffer.Reserve(length + blockSize);
        const std::size_t count = text.Read(buffer.Data() + length, blockSize);
        const char* const data = buffer.Data();
        const std::size_t fresh = length;
        length += count;
        bool atEnd = count == 0;
        bool dataEnded = false;
        if (const void* ctrlZ = std::memchr(data + fresh, DataEnd, count)) {
            length = static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - data);
            atEnd = true;
            dataEnded = true;
        }
        if (lfMayFollow && length > begin) {
            lfMayFollow = false;
            if (data[begin] == LineFeed) {
                ++begin;
            }
        }
        const std::size_t searchFrom = std::max(fresh, begin);
        if (const char* lastEnd = FindLastLineEnd(data + searchFrom, data + length)) {
            const char* linesEnd = lastEnd + 1;
            scan.Lines(data + begin, linesEnd);
            begin = static_cast<std::size_t>(linesEnd - data);
            if (*lastEnd == LineEnd) {
                if (begin < length) {
                    begin += data[begin] == LineFeed ? 1 : 0;
                } else {
                    lfMayFollow = true;
                }
            }
        }
        if (atEnd) {
            // Data that ends at a Ctrl-Z before the file does gets the check the end of the
            // file makes, at the same point: before its last line.
            if (dataEnded) {
                file.CheckUnchanged();
            }
            if (length > begin) {
                scan.LastLine({data + begin, length - begin});
            }
            return;
        }
    }
}
