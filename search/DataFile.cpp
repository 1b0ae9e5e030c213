/*
 * Builds the directory file's path and cuts text held in memory into lines and fields. The cutting
 * copies nothing: the views returned point into the caller's bytes, which must outlive them.
 */
#include "search/DataFile.h"

#include <algorithm>

std::string DataFilePath() {
    const std::string folder = ProgramFolder();
    // An unknown folder stays empty, so the bare file name is never looked up in the current
    // directory.
    return folder.empty() ? folder : folder + std::string(DataFileName);
}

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
        // "a," goes on to an empty field 1, but "a,\0b" ends after field 0.
        if (stop == line.size() || (stop + 1 < line.size() && line[stop + 1] == '\0')) {
            return {};
        }
        start = stop + 1;
    }
}

std::vector<std::string_view> DataLines(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find(DataEnd));
    std::vector<std::string_view> lines;
    // The closing NUL only terminates the set for find_first_of; a NUL in the data ends no line.
    constexpr char LineEnds[] = {LineEnd, LineFeed, '\0'};
    while (!bytes.empty()) {
        const std::size_t end = std::min(bytes.find_first_of(LineEnds), bytes.size());
        lines.push_back(bytes.substr(0, end));
        std::size_t next = end + 1;
        if (end < bytes.size() && bytes[end] == LineEnd && next < bytes.size() &&
            bytes[next] == LineFeed) {
            ++next;
        }
        // Without a line end, next is one past the size, more than remove_prefix allows.
        bytes.remove_prefix(std::min(next, bytes.size()));
    }
    return lines;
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
        // Must stay the same test as in ExtractField, or the two would disagree on a line's
        // fields.
        if (stop == line.size() || (stop + 1 < line.size() && line[stop + 1] == '\0')) {
            ++field;
            break;
        }
        start = stop + 1;
    }
    // Clears what an earlier line may have left in the caller's array.
    for (; field < count; ++field) {
        fields[field] = {};
    }
}
