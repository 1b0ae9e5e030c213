#include "search/DataText.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "search/SearchError.h"
#include "text/Cp932.h"
#include "text/Utf8.h"

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The messages for a line of a UTF-8 file that cannot be searched, written as users read them and
// turned into CP932 once, at first use. "%n" stands for the line's number, "%c" for the character.
struct Messages {
    std::string notUtf8 = Utf8ToCp932("データの %n 行目は UTF-8 として正しくありません");
    std::string notCp932 =
        Utf8ToCp932("データの %n 行目の文字 %c はシフト JIS (CP932) で書けません");
};

const Messages& GetMessages() {
    static const Messages messages;
    return messages;
}

std::string LineMessage(std::size_t line, char32_t character) {
    std::string message = character == NotUtf8 ? GetMessages().notUtf8 : GetMessages().notCp932;
    message.replace(message.find("%n"), 2, std::to_string(line));
    if (const auto at = message.find("%c"); at != std::string::npos) {
        message.replace(at, 2, CodePointName(character));
    }
    return message;
}

// How many bytes at the end of utf8 start a character that needs bytes still to come.
std::size_t CutCharacter(std::string_view utf8) {
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, utf8.size()); ++back) {
        const auto byte = static_cast<unsigned char>(utf8[utf8.size() - back]);
        if (byte < 0x80) {
            return 0;
        }
        if (byte >= 0xC0) {
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            return length > back ? back : 0;
        }
    }
    return 0;
}

}  // namespace

DataText::DataText(DataFile& file) : m_file(file) {}

std::size_t DataText::Read(char* buffer, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    if (m_encoding == Encoding::Unknown) {
        // The first bytes tell the encoding. Reads seldom give fewer than three bytes, and then
        // only a start of the byte-order mark needs more of them.
        std::string head;
        std::size_t count = 0;
        do {
            count = m_file.ReadBytes(buffer, size);
            head.append(buffer, count);
        } while (count > 0 && head.size() < ByteOrderMark.size() &&
                 ByteOrderMark.starts_with(head));
        if (head.starts_with(ByteOrderMark)) {
            m_encoding = Encoding::Utf8;
            m_carry = head.substr(ByteOrderMark.size());
        } else {
            m_encoding = Encoding::Cp932;
            if (head.size() == count) {
                return count;  // already in buffer
            }
            m_pending = std::move(head);
        }
    }
    for (;;) {
        if (m_pendingAt < m_pending.size()) {
            std::size_t count = std::min(size, m_pending.size() - m_pendingAt);
            std::memcpy(buffer, m_pending.data() + m_pendingAt, count);
            m_pendingAt += count;
            if (m_encoding == Encoding::Cp932 && count < size) {
                count += m_file.ReadBytes(buffer + count, size - count);
            }
            return count;
        }
        if (m_encoding == Encoding::Cp932) {
            return m_file.ReadBytes(buffer, size);
        }
        if (!m_failure.empty()) {
            throw SearchError(m_failure);
        }
        if (m_ended || !ConvertNextBlock(size)) {
            return 0;
        }
    }
}

bool DataText::ConvertNextBlock(std::size_t size) {
    std::string raw = std::move(m_carry);
    m_carry.clear();
    const std::size_t before = raw.size();
    // Room for at least one whole character, whatever the block size.
    raw.resize(before + std::max<std::size_t>(size, 4));
    raw.resize(before + m_file.ReadBytes(raw.data() + before, raw.size() - before));
    const bool atEnd = raw.size() == before;
    if (raw.empty()) {
        return false;
    }
    std::string_view text = raw;
    if (const auto ctrlZ = text.find(DataEnd); ctrlZ != std::string_view::npos) {
        // Nothing after the end of the data is read, or judged.
        text = text.substr(0, ctrlZ + 1);
        m_ended = true;
    } else if (!atEnd) {
        const std::size_t cut = CutCharacter(text);
        m_carry = text.substr(text.size() - cut);
        text.remove_suffix(cut);
    }
    Convert(text);
    return true;
}

void DataText::Convert(std::string_view utf8) {
    m_pendingAt = 0;
    try {
        m_pending = Utf8ToCp932(utf8);
        CountLines(utf8);
        return;
    } catch (const EncodingError&) {
        // The lines before the one that fails are handed on first, as the search hands on the
        // rows before a line that stops it.
    }
    std::size_t bad = 0;
    char32_t character = NotUtf8;
    for (std::size_t at = 0; at < utf8.size();) {
        bad = at;
        character = NextCodePoint(utf8, at);
        if (character == NotUtf8 || !Cp932Holds(character)) {
            break;
        }
    }
    const auto lineEnd = utf8.substr(0, bad).find_last_of("\r\n");
    const std::string_view lines =
        utf8.substr(0, lineEnd == std::string_view::npos ? 0 : lineEnd + 1);
    m_pending = Utf8ToCp932(lines);
    CountLines(lines);
    m_failure = LineMessage(m_line, character);
    m_carry.clear();
}

void DataText::CountLines(std::string_view text) {
    for (const char byte : text) {
        if (byte == LineEnd) {
            ++m_line;
        } else if (byte == LineFeed && !m_afterCr) {
            ++m_line;
        }
        m_afterCr = byte == LineEnd;
    }
}
