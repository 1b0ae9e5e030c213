#pragma once

#include <string>
#include <string_view>

/// Hiragana and full-width katakana to half-width katakana (UTF-8 in, UTF-8 out): voiced and
/// semi-voiced kana as base + ﾞ / ﾟ (ヴ -> ｳﾞ), small kana stay small, ー -> ｰ, full-width
/// ASCII U+FF01-U+FF5E and U+3000 to ASCII, 。「」、・ to ｡｢｣､･. Anything else is kept.
std::string ToHalfWidth(std::string_view utf8);

/// The large half-width kana for a small one, as CP932 bytes: ｧｨｩｪｫｬｭｮｯ become ｱｲｳｴｵﾔﾕﾖﾂ (the
/// directory writes only large kana). Any other byte is returned as it is.
constexpr char LargeKana(char cp932) {
    constexpr std::string_view Small = "\xA7\xA8\xA9\xAA\xAB\xAC\xAD\xAE\xAF";  // ｧｨｩｪｫｬｭｮｯ
    constexpr std::string_view Large = "\xB1\xB2\xB3\xB4\xB5\xD4\xD5\xD6\xC2";  // ｱｲｳｴｵﾔﾕﾖﾂ
    const auto at = Small.find(cp932);
    return at == std::string_view::npos ? cp932 : Large[at];
}
