#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// What NextCodePoint gives for bytes that are not well-formed UTF-8.
inline constexpr char32_t NotUtf8 = 0xFFFFFFFF;

/// The character of utf8 that starts at i (i < utf8.size()), moving i past it; NotUtf8, with i
/// unchanged, when the bytes there are not well-formed UTF-8 (overlong forms, surrogates and
/// values past U+10FFFF included).
char32_t NextCodePoint(std::string_view utf8, std::size_t& i);

/// A character's name as messages give it: "U+" and at least four hexadecimal digits (U+30A2).
std::string CodePointName(char32_t c);
