#pragma once

#include <string>
#include <string_view>

/// A code field as the result shows it: ConvertCodeField, then FormatCode with minDigits. A field
/// of up to nine plain decimal digits, the directory's usual form, is shown straight from its
/// text. Throws SearchError as ConvertCodeField does.
std::string ShowCodeField(std::string_view field, int minDigits);

/// The same, written into shown (whose storage is reused).
void ShowCodeField(std::string_view field, int minDigits, std::string& shown);
