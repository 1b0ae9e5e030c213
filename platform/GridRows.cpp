#include "platform/GridRows.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Chunks of 1 MiB, at most 2 GiB in all, so that a record's place fits in 31 bits. A record
// larger than a quarter of a chunk is kept on its own.
constexpr int ChunkBits = 20;
constexpr std::size_t ChunkSize = std::size_t{1} << ChunkBits;
constexpr std::size_t MaxChunks = std::size_t{1} << (31 - ChunkBits);
constexpr std::size_t MaxChunkedRecord = ChunkSize / 4;

std::size_t LengthSize(std::size_t length) {
    std::size_t size = 1;
    for (; length >= 0x80; length >>= 7) {
        ++size;
    }
    return size;
}

char* WriteLength(char* at, std::size_t length) {
    for (; length >= 0x80; length >>= 7) {
        *at++ = static_cast<char>((length & 0x7F) | 0x80);
    }
    *at++ = static_cast<char>(length);
    return at;
}

std::size_t ReadLength(const char*& at) {
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            return length;
        }
    }
}

// Copies a cell's text into a record. Texts of a grid row are mostly short, where copying in a
// few fixed-size moves is quicker than a call to memcpy; the moves overlap, never reading past the
// text.
void CopyText(char* to, std::string_view text) {
    const char* from = text.data();
    const std::size_t size = text.size();
    if (size > 16) {
        std::memcpy(to, from, size);
    } else if (size >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 4, from + size - 4, 4);
    } else {
        for (std::size_t k = 0; k < size; ++k) {
            to[k] = from[k];
        }
    }
}

// Chunks of rows dropped, kept for the next rows, two at most: a search of the shipped directory
// fits in them, and writing into memory touched before costs no page faults, which are a good
// part of what storing a first search's rows takes. The grid lives on the window's thread only.
constexpr std::size_t MaxSpareChunks = 2;

std::vector<std::unique_ptr<char[]>>& SpareChunks() {
    // Never destroyed: a store may go after the program's other statics.
    static auto* const spare = new std::vector<std::unique_ptr<char[]>>;
    return *spare;
}

std::unique_ptr<char[]> TakeChunk() {
    std::vector<std::unique_ptr<char[]>>& spare = SpareChunks();
    if (spare.empty()) {
        // Left uninitialised: pages cost memory only once records are written into them.
        return std::unique_ptr<char[]>(new char[ChunkSize]);
    }
    std::unique_ptr<char[]> chunk = std::move(spare.back());
    spare.pop_back();
    return chunk;
}

// Keeps the first chunks for later rows and frees the rest.
void DropChunks(std::vector<std::unique_ptr<char[]>>& chunks) {
    std::vector<std::unique_ptr<char[]>>& spare = SpareChunks();
    for (std::unique_ptr<char[]>& chunk : chunks) {
        if (spare.size() < MaxSpareChunks) {
            spare.push_back(std::move(chunk));
        }
    }
    chunks.clear();
    chunks.shrink_to_fit();
}

// Gives freed memory back to the system: the allocator keeps large freed blocks for reuse, which
// would leave an emptied grid holding what its rows took.
void ReturnFreedMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

}  // namespace

GridRows::GridRows(int columns) : m_columns(std::max(columns, 1)) {}

GridRows::~GridRows() {
    DropChunks(m_chunks);
}

void GridRows::SetColumns(int columns) {
    Clear();
    m_columns = std::max(columns, 1);
}

const char* GridRows::RecordAt(Place place) const {
    if (place & LargeRecord) {
        return m_large[place & ~LargeRecord].data();
    }
    return m_chunks[place >> ChunkBits].get() + (place & (ChunkSize - 1));
}

char* GridRows::NewRecord(std::size_t size, Place& place) {
    if (size <= MaxChunkedRecord) {
        if (m_chunks.empty() || m_lastChunkUsed + size > ChunkSize) {
            if (m_chunks.size() < MaxChunks) {
                m_chunks.push_back(TakeChunk());
                m_lastChunkUsed = 0;
            }
        }
        if (!m_chunks.empty() && m_lastChunkUsed + size <= ChunkSize) {
            place = static_cast<Place>(((m_chunks.size() - 1) << ChunkBits) | m_lastChunkUsed);
            char* at = m_chunks.back().get() + m_lastChunkUsed;
            m_lastChunkUsed += size;
            return at;
        }
    }
    if (m_large.size() >= LargeRecord) {
        throw std::length_error("too many grid rows");
    }
    m_large.emplace_back(size, '\0');
    place = LargeRecord | static_cast<Place>(m_large.size() - 1);
    return m_large.back().data();
}

void GridRows::AddIndexBlock() {
    if ((m_size >> IndexBits) == m_index.size()) {
        m_index.emplace_back(new Place[IndexBlock]);
    }
}

void GridRows::Append(std::span<const std::string_view> texts) {
    const auto columns = static_cast<std::size_t>(m_columns);
    const std::size_t given = std::min(texts.size(), columns);
    std::size_t size = columns - given;  // one length byte of 0 for each missing cell
    for (std::size_t col = 0; col < given; ++col) {
        size += LengthSize(texts[col].size()) + texts[col].size();
    }
    Place place = 0;
    char* at = nullptr;
    // A search's rows, one after the other, go at the end of the last chunk.
    if (!m_chunks.empty() && m_lastChunkUsed + size <= ChunkSize && size <= MaxChunkedRecord) {
        place = static_cast<Place>(((m_chunks.size() - 1) << ChunkBits) | m_lastChunkUsed);
        at = m_chunks.back().get() + m_lastChunkUsed;
        m_lastChunkUsed += size;
    } else {
        at = NewRecord(size, place);
    }
    for (std::size_t col = 0; col < given; ++col) {
        at = WriteLength(at, texts[col].size());
        CopyText(at, texts[col]);
        at += texts[col].size();
    }
    for (std::size_t col = given; col < columns; ++col) {
        *at++ = '\0';
    }
    PushPlace(place);
}

void GridRows::PadTo(std::size_t row) {
    if (m_size >= row) {
        return;
    }
    if (!m_hasEmpty) {
        char* at = NewRecord(static_cast<std::size_t>(m_columns), m_emptyPlace);
        std::memset(at, 0, static_cast<std::size_t>(m_columns));
        m_hasEmpty = true;
    }
    while (m_size < row) {
        PushPlace(m_emptyPlace);
    }
}

void GridRows::Write(std::size_t row, std::span<const std::string_view> texts) {
    if (row >= m_size) {
        PadTo(row);
        Append(texts);
        return;
    }
    // The new record goes at the end, as a row appended would, and the row points to it.
    Append(texts);
    --m_size;
    PlaceOf(row) = PlaceOf(m_size);
}

void GridRows::WriteCell(std::size_t row, int col, std::string_view text) {
    if (col < 0 || col >= m_columns) {
        return;
    }
    // The row's texts are copied out first: the record they lie in may move as the new one is
    // made.
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(m_columns));
    for (int c = 0; c < m_columns; ++c) {
        texts.emplace_back(c == col ? text : Cell(row, c));
    }
    std::vector<std::string_view> views(texts.begin(), texts.end());
    Write(row, views);
}

std::string_view GridRows::Cell(std::size_t row, int col) const {
    if (row >= m_size || col < 0 || col >= m_columns) {
        return {};
    }
    const char* at = RecordAt(PlaceOf(row));
    for (int c = 0; c < col; ++c) {
        at += ReadLength(at);
    }
    const std::size_t length = ReadLength(at);
    return {at, length};
}

void GridRows::Clear() {
    // Trimming walks the allocator's free lists; worth it only when much was held.
    const bool large = m_chunks.size() + m_large.size() >= 8;
    m_index.clear();
    m_index.shrink_to_fit();
    DropChunks(m_chunks);
    m_large.clear();
    m_large.shrink_to_fit();
    m_lastChunkUsed = 0;
    m_size = 0;
    m_hasEmpty = false;
    if (large) {
        ReturnFreedMemory();
    }
}

void GridRows::Truncate(std::size_t rows) {
    if (rows >= m_size) {
        return;
    }
    // The rows kept are copied into fresh storage: records of rows written again lie anywhere, so
    // dropping the chunks after the last row kept would not do.
    GridRows kept(m_columns);
    std::vector<std::string_view> texts(static_cast<std::size_t>(m_columns));
    for (std::size_t row = 0; row < rows; ++row) {
        for (int col = 0; col < m_columns; ++col) {
            texts[static_cast<std::size_t>(col)] = Cell(row, col);
        }
        kept.Append(texts);
    }
    Clear();
    std::swap(m_index, kept.m_index);
    std::swap(m_chunks, kept.m_chunks);
    std::swap(m_large, kept.m_large);
    m_lastChunkUsed = kept.m_lastChunkUsed;
    m_size = kept.m_size;
}

std::size_t GridRows::HeldBytes() const {
    std::size_t bytes = m_chunks.size() * ChunkSize + m_index.size() * IndexBlock * sizeof(Place);
    for (const std::string& record : m_large) {
        bytes += record.capacity();
    }
    return bytes;
}
