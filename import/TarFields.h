#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The fields of a tar header and of its pax records, read as libarchive reads them, for the tar
// reader of our own (import/PackageArchiveZlib.cpp).

namespace tar {

/// A failure of the bytes themselves: not an archive at all, or one that breaks off.
struct BadArchive {
    std::string reason;
};

/// A tar number field: octal digits after spaces up to the first other byte, or base 256 when
/// the top bit of its first byte is set. Negative numbers (base 256 starting with 0xFF) are
/// refused with BadArchive.
std::uint64_t Number(const char* field, std::size_t width);

/// A decimal pax value: spaces, digits up to the first other byte.
std::uint64_t Decimal(std::string_view text);

/// A text field: up to its first NUL.
std::string Text(const char* field, std::size_t width);

/// One run of data of a sparse file: where it goes in the file and how long it is.
struct SparseBlock {
    std::uint64_t offset;
    std::uint64_t length;
};

/// How many runs a sparse file has once runs that do not fit, or that follow on from the one
/// before, are left out or joined; 0 for one run that covers the whole file, which is then no
/// sparse file at all.
std::size_t SparseRuns(const std::vector<SparseBlock>& blocks, std::uint64_t size);

}  // namespace tar
