#include "search/DataFile.h"

std::string DataFilePath() {
    const std::string folder = ProgramFolder();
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
