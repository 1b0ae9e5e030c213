#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "search/DataFile.h"
#include "search/Matching.h"

/// Receives one line (without its line end) that passed the conditions.
using MatchReceiver = std::function<void(std::string_view line)>;

/// Reads file to its end (or its first Ctrl-Z) in blocks of blockSize bytes and hands every line
/// that passes conditions (in search form) on to receiver, in file order, each without its line
/// end: a CR ends a line and takes one LF right after it along, a lone LF ends a line too, and a
/// last line needs no line end. A file that starts with the UTF-8 byte-order mark is searched as
/// its CP932 form (DataText). Lines are only divided around places where the most telling
/// condition occurs, so lines that cannot match are never copied. Stops at once, reading nothing
/// more, when receiver throws. Memory is one block plus the longest line, each at most doubled.
void ScanMatchingLines(DataFile& file, const SearchConditions& conditions, std::size_t blockSize,
                       const MatchReceiver& receiver);
