#include "import/TarFields.h"

#include <cstring>

#include "import/PackageArchive.h"

namespace tar {

// A tar number field: octal digits after spaces up to the first other byte, or base 256 when the
// top bit of its first byte is set. Negative numbers (base 256 starting with 0xFF) are refused.
std::uint64_t Number(const char* field, std::size_t width) {
    if (static_cast<unsigned char>(field[0]) & 0x80) {
        if (static_cast<unsigned char>(field[0]) == 0xFF) {
            throw BadArchive{PackageArchiveReason::Damaged};
        }
        std::uint64_t value = static_cast<unsigned char>(field[0]) & 0x7F;
        for (std::size_t i = 1; i < width; ++i) {
            if (value > (UINT64_MAX >> 8)) {
                throw BadArchive{PackageArchiveReason::Damaged};
            }
            value = (value << 8) | static_cast<unsigned char>(field[i]);
        }
        return value;
    }
    std::uint64_t value = 0;
    std::size_t i = 0;
    while (i < width && (field[i] == ' ' || field[i] == '\t')) {
        ++i;
    }
    for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
        if (value > (UINT64_MAX >> 3)) {
            throw BadArchive{PackageArchiveReason::Damaged};
        }
        value = (value << 3) | static_cast<std::uint64_t>(field[i] - '0');
    }
    return value;
}

// A decimal pax value: spaces, digits up to the first other byte.
std::uint64_t Decimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    if (i < text.size() && text[i] == '-') {
        throw BadArchive{PackageArchiveReason::Damaged};
    }
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value > (UINT64_MAX - 9) / 10) {
            throw BadArchive{PackageArchiveReason::Damaged};
        }
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    return value;
}

std::string Text(const char* field, std::size_t width) {
    return std::string(field, strnlen(field, width));
}

// How many runs a sparse file has once runs that do not fit, or that follow on from the one
// before, are left out or joined; 0 for one run that covers the whole file, which is then no
// sparse file at all.
std::size_t SparseRuns(const std::vector<SparseBlock>& blocks, std::uint64_t size) {
    std::vector<SparseBlock> runs;
    for (const SparseBlock& block : blocks) {
        if (block.offset > size || block.length > size - block.offset) {
            continue;
        }
        if (!runs.empty()) {
            SparseBlock& last = runs.back();
            if (last.offset + last.length > block.offset) {
                continue;
            }
            if (last.offset + last.length == block.offset) {
                last.length += block.length;
                continue;
            }
        }
        runs.push_back(block);
    }
    if (runs.size() == 1 && runs[0].offset == 0 && runs[0].length >= size) {
        return 0;
    }
    return runs.size();
}

}  // namespace tar
