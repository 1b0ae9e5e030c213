#include "search/DataFile.h"

#include <cstring>

namespace {

constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char CtrlZ = '\x1A';

// The first CR or Ctrl-Z in [begin, end), or end. Two memchr passes beat one byte loop by far.
const char* FindLineStop(const char* begin, const char* end) {
    const auto* cr = static_cast<const char*>(std::memchr(begin, CarriageReturn, end - begin));
    const char* limit = cr ? cr : end;
    const auto* ctrlZ = static_cast<const char*>(std::memchr(begin, CtrlZ, limit - begin));
    return ctrlZ ? ctrlZ : limit;
}

}  // namespace

std::string_view ExtractField(std::string_view line, char separator, int index) {
    if (index < 0) {
        return {};
    }
    // The line is read as if one separator and a NUL followed it, so a line with k separators has
    // fields 0 to k, and a NUL right after a separator ends the fields early.
    std::size_t start = 0;
    for (int field = 0;; ++field) {
        auto stop = line.find(separator, start);
        if (stop == std::string_view::npos) {
            stop = line.size();
        }
        if (field == index) {
            const auto text = line.substr(start, stop - start);
            return text.substr(0, text.find('\0'));
        }
        if (stop == line.size() || (stop + 1 < line.size() && line[stop + 1] == '\0')) {
            return {};
        }
        start = stop + 1;
    }
}

void ExtractFields(std::string_view line, char separator, std::string_view* fields, int count) {
    std::size_t start = 0;
    int field = 0;
    for (; field < count; ++field) {
        auto stop = line.find(separator, start);
        if (stop == std::string_view::npos) {
            stop = line.size();
        }
        const auto text = line.substr(start, stop - start);
        fields[field] = text.substr(0, text.find('\0'));
        if (stop == line.size() || (stop + 1 < line.size() && line[stop + 1] == '\0')) {
            ++field;
            break;
        }
        start = stop + 1;
    }
    for (; field < count; ++field) {
        fields[field] = {};
    }
}

bool DataFile::Fill() {
    while (m_pos == m_end) {
        if (m_atEnd) {
            return false;
        }
        if (m_block.empty()) {
            m_block.resize(m_blockSize);
        }
        const std::size_t count = ReadBytes(m_block.data(), m_block.size());
        if (count == 0) {
            m_atEnd = true;
            return false;
        }
        m_pos = 0;
        m_end = count;
    }
    return true;
}

bool DataFile::ReadLine(std::string& line) {
    line.clear();
    if (m_skipLf) {
        m_skipLf = false;
        if (Fill() && m_block[m_pos] == LineFeed) {
            ++m_pos;
        }
    }
    if (!Fill()) {
        return false;
    }
    for (;;) {
        const char* begin = m_block.data() + m_pos;
        const char* end = m_block.data() + m_end;
        const char* stop = FindLineStop(begin, end);
        line.append(begin, stop);
        if (stop != end) {
            if (*stop == CtrlZ) {
                // Nothing from the Ctrl-Z on is data; a Ctrl-Z at the start of a line leaves no
                // record behind.
                m_atEnd = true;
                m_pos = m_end;
                return !line.empty();
            }
            m_pos = static_cast<std::size_t>(stop - m_block.data()) + 1;
            m_skipLf = true;
            return true;
        }
        m_pos = m_end;
        if (!Fill()) {
            return true;
        }
    }
}
