#pragma once

#include <string>
#include <string_view>

/// Hiragana and full-width katakana to half-width katakana (UTF-8 in, UTF-8 out): voiced and
/// semi-voiced kana as base + ﾞ / ﾟ (ヴ -> ｳﾞ), small kana stay small, ー -> ｰ, full-width
/// ASCII U+FF01-U+FF5E and U+3000 to ASCII, 。「」、・ to ｡｢｣､･. Anything else is kept.
std::string ToHalfWidth(std::string_view utf8);
