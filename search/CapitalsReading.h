#pragma once

#include <optional>

#include "search/Matching.h"

/// The conditions with the names' Latin words that read as romaji to the end (SHINJUKU, Shinjuku)
/// in half-width kana, as CapitalsAsKana reads them; nothing when neither name has such a word.
/// A search whose names as written find nothing is made again with these.
std::optional<SearchConditions> NamesInCapitalsAsKana(const SearchConditions& typed);
