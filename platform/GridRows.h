#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The texts of a grid's rows, kept in the order they are added: each row's cells in one compact
/// record (for each cell its length, 7 bits a byte, then its bytes) in large chunks, so millions of
/// rows cost little more than their bytes. Rows are added at the end; a row written again gets a
/// new record and leaves its old one until the store is cleared. Clear and Truncate give the
/// memory of the rows they drop back.
class GridRows {
public:
    /// An empty store of rows with columns cells each.
    explicit GridRows(int columns);
    ~GridRows();
    GridRows(const GridRows&) = delete;
    GridRows& operator=(const GridRows&) = delete;

    /// Sets the number of cells a row has; drops every row.
    void SetColumns(int columns);
    /// The number of cells a row has.
    int Columns() const { return m_columns; }
    /// The number of rows held.
    std::size_t Size() const { return m_size; }
    /// Adds a row at the end: texts for its cells from the first on (missing ones empty, extra
    /// ones left out).
    void Append(std::span<const std::string_view> texts);
    /// Writes row anew with texts, as Append would; a row beyond the end comes after empty ones.
    void Write(std::size_t row, std::span<const std::string_view> texts);
    /// Writes one cell, the row's other cells kept; a row beyond the end comes after empty ones.
    void WriteCell(std::size_t row, int col, std::string_view text);
    /// The text of a cell; empty beyond the rows held. Valid until the next change.
    std::string_view Cell(std::size_t row, int col) const;
    /// Drops every row and gives their memory back.
    void Clear();
    /// Keeps the first rows only (nothing happens when there are no more).
    void Truncate(std::size_t rows);
    /// The bytes of memory the store holds for its rows.
    std::size_t HeldBytes() const;

private:
    // Where a row's record is: chunk number and offset in it, or, with LargeRecord set, an index
    // into m_large.
    using Place = std::uint32_t;
    static constexpr Place LargeRecord = 0x80000000;

    // The record at place.
    const char* RecordAt(Place place) const;
    // Puts a record of size bytes at the end of the chunks (or on its own) and returns where it
    // starts, the row's place set.
    char* NewRecord(std::size_t size, Place& place);
    // Adds place as the next row's.
    void PushPlace(Place place) {
        if ((m_size & (IndexBlock - 1)) == 0) {
            AddIndexBlock();
        }
        PlaceOf(m_size) = place;
        ++m_size;
    }
    // Makes room in the index for the row after the last, when it starts a block.
    void AddIndexBlock();
    // The place of row.
    Place& PlaceOf(std::size_t row) const {
        return m_index[row >> IndexBits][row & (IndexBlock - 1)];
    }
    // Adds empty rows up to row (not included).
    void PadTo(std::size_t row);

    static constexpr int IndexBits = 14;
    static constexpr std::size_t IndexBlock = std::size_t{1} << IndexBits;

    int m_columns;
    std::size_t m_size = 0;
    std::vector<std::unique_ptr<Place[]>> m_index;  // blocks of IndexBlock places
    std::vector<std::unique_ptr<char[]>> m_chunks;
    std::size_t m_lastChunkUsed = 0;
    std::vector<std::string> m_large;  // records too large for a chunk
    Place m_emptyPlace = LargeRecord;  // a record of empty cells, made once it is needed
    bool m_hasEmpty = false;
};
