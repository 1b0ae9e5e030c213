#include "search/CodeDisplay.h"

#include <algorithm>

#include "search/CodeField.h"

namespace {

// Nine digits always fit a signed 32-bit integer.
constexpr std::size_t MaxPlainDigits = 9;

bool IsPlainDigits(std::string_view field) {
    return !field.empty() && field.size() <= MaxPlainDigits &&
           std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string ShowCodeField(std::string_view field, int minDigits) {
    std::string shown;
    ShowCodeField(field, minDigits, shown);
    return shown;
}

void ShowCodeField(std::string_view field, int minDigits, std::string& shown) {
    if (!IsPlainDigits(field)) {
        shown = FormatCode(ConvertCodeField(field), minDigits);
        return;
    }
    // The value's digits are the field without its leading zeros; printing pads them back to
    // minDigits.
    const auto width = static_cast<std::size_t>(std::max(minDigits, 1));
    if (field.size() > width) {
        const std::size_t zeros = std::min(field.find_first_not_of('0'), field.size() - width);
        field.remove_prefix(zeros);
    }
    shown.assign(field.size() < width ? width - field.size() : 0, '0');
    shown.append(field);
}
