#pragma once

#include <cstddef>
#include <string>

#include "search/DataFile.h"

/// The directory file's text as the search reads it: CP932 bytes. A file saved as CP932 is handed
/// on as it stands. One that starts with the UTF-8 byte-order mark (a spreadsheet's "CSV UTF-8")
/// is read as UTF-8 and handed on encoded as CP932, block by block, so it is searched as its CP932
/// form; a line there that is not UTF-8, or holds a character CP932 cannot hold, stops the read
/// with a message naming the line, once the lines before it have been handed on.
class DataText {
public:
    /// Reads file, which must be at its start.
    explicit DataText(DataFile& file);

    /// Reads up to size bytes of text into buffer; returns 0 at the end of the file. Throws
    /// SearchError as DataFile::ReadBytes does, and for a line that cannot be read in the file's
    /// encoding.
    std::size_t Read(char* buffer, std::size_t size);

private:
    enum class Encoding { Unknown, Cp932, Utf8 };

    // Fills m_pending from the next block of a UTF-8 file; false at its end.
    bool ConvertNextBlock(std::size_t size);
    // Encodes the complete characters of utf8 into m_pending, up to the line of the first one
    // that cannot be encoded, whose failure it then keeps for the next read.
    void Convert(std::string_view utf8);
    // Counts the lines that end in text (a CR with its LF, or a lone LF).
    void CountLines(std::string_view text);

    DataFile& m_file;
    Encoding m_encoding = Encoding::Unknown;
    // Text read but not yet handed on, from m_pendingAt.
    std::string m_pending;
    std::size_t m_pendingAt = 0;
    // Bytes of a UTF-8 character that the last block cut.
    std::string m_carry;
    // The number of the line being read (from 1), and whether the last byte counted was a CR.
    std::size_t m_line = 1;
    bool m_afterCr = false;
    // A Ctrl-Z has been handed on: nothing after it is read.
    bool m_ended = false;
    // The failure of a line after the text handed on, reported at the next read.
    std::string m_failure;
};
