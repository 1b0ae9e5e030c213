/*
 * Finds the records of codes that are gone and words one of them for display. LookUpHistory loads
 * the file whole, cuts it into lines, keeps the well-formed ones that match and copies their
 * fields into GoneCode, which DescribeGoneCode can turn into a sentence. Text is compared and
 * joined as CP932 bytes, so the Japanese literals pass through Text first. HistoryFilePath works
 * out the path to hand to LookUpHistory.
 */
#include "search/History.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <set>
#include <system_error>

#include "search/DataFile.h"
#include "text/Cp932.h"

namespace {

// The file is small (a few hundred KiB); one of a size no history has is not one.
constexpr std::size_t MaxHistoryBytes = 16 * 1024 * 1024;
constexpr int FieldCount = 14;

// The key is the literal's address, not its content, so only string literals should be passed. A
// later call that adds a text may move the strings in the vector, so the returned reference is for
// use at once, not for keeping.
const std::string& Text(const char* utf8) {
    // Each text is turned into CP932 once, the first time it is needed.
    static std::vector<std::pair<const char*, std::string>> texts;
    for (const auto& [key, cp932] : texts) {
        if (key == utf8) {
            return cp932;
        }
    }
    texts.emplace_back(utf8, Utf8ToCp932(utf8));
    return texts.back().second;
}

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Checks the shape alone: 2020-99-99 passes. The length test comes first so that the fixed
// positions read after it exist.
bool IsDate(std::string_view text) {
    return text.size() == 10 && text[4] == '-' && text[7] == '-' && IsDigits(text.substr(0, 4)) &&
           IsDigits(text.substr(5, 2)) && IsDigits(text.substr(8, 2));
}

// A file over the limit gives an empty text, just as an empty file does. An exception from
// DataFile passes through to LookUpHistory, which catches it.
std::string ReadWhole(const std::string& path) {
    DataFile file(path);
    std::string bytes;
    char block[64 * 1024];
    while (const std::size_t got = file.ReadBytes(block, sizeof block)) {
        bytes.append(block, got);
        if (bytes.size() > MaxHistoryBytes) {
            return {};
        }
    }
    return bytes;
}

// Domestic banks (city, regional, trust and the rest of 0001-0599 but for the foreign banks of
// the 0400s and 0200's payment company) are known by their name and 銀行; the directory writes
// the name alone (北越 for 北越銀行).
bool IsDomesticBank(std::string_view code) {
    // Exactly four digits get past this test, so std::stoi can neither throw nor overflow.
    if (code.size() != 4 || !IsDigits(code)) {
        return false;
    }
    const int number = std::stoi(std::string(code));
    return (number >= 1 && number <= 199) || (number >= 288 && number <= 399) ||
           (number >= 500 && number <= 599);
}

// With code 0140, 第四北越 becomes 第四北越銀行; a name that already ends in 銀行 is not given it twice. The
// kana name stands in where the written one is empty.
std::string BankLabel(std::string_view code, const std::string& written, const std::string& kana) {
    std::string name = written.empty() ? kana : written;
    const std::string& suffix = Text("銀行");
    if (IsDomesticBank(code) && !name.ends_with(suffix)) {
        name += suffix;
    }
    return name;
}

}  // namespace

namespace {

std::string Beside(const std::string& path) {
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\");
#else
    const std::size_t slash = path.find_last_of('/');
#endif
    // The slash is kept with the folder. A path without one gives the bare file name, which is
    // relative to the current folder.
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
           std::string(HistoryFileName);
}

}  // namespace

std::string HistoryFilePath(const std::string& dataPath) {
#ifndef _WIN32
    // A refresh writes the history beside the file a link names (the Debian package keeps it in
    // /var/lib); until one has, the history shipped beside the link is the one.
    std::error_code error;
    if (std::filesystem::is_symlink(dataPath, error)) {
        const std::filesystem::path named = std::filesystem::canonical(dataPath, error);
        // A link whose target is missing ends up here with an error set, and the history beside
        // the link is used.
        if (!error) {
            const std::string refreshed = Beside(named.string());
            if (std::filesystem::exists(refreshed, error)) {
                return refreshed;
            }
        }
    }
#endif
    return Beside(dataPath);
}

std::vector<GoneCode> LookUpHistory(const std::string& historyPath, const SearchConditions& typed,
                                    bool collapseBanks) {
    std::string bytes;
    try {
        bytes = ReadWhole(historyPath);
    } catch (const std::exception&) {
        return {};
    }
    if (const std::size_t end = bytes.find(DataEnd); end != std::string::npos) {
        bytes.resize(end);
    }
    const SearchConditions conditions = MakeSearchConditions(typed);
    std::vector<GoneCode> found;
    std::set<std::string> banksFound;
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = bytes.find(LineEnd, start);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        const std::string_view line = std::string_view(bytes).substr(start, end - start);
        // For a last line without a line end this goes one past the size, which ends the loop.
        start = end + 1;
        // LineEnd and a LineFeed right after it count as one end; otherwise the next line would
        // begin with the LineFeed and fail the digit test on its first field.
        if (start < bytes.size() && bytes[start] == LineFeed) {
            ++start;
        }
        if (line.empty() || line.front() == '#' || !MatchesConditions(conditions, line)) {
            continue;
        }
        std::string_view fields[FieldCount];
        ExtractFields(line, FieldSeparator, fields, FieldCount);
        // A line that is not a record of this file (cut short, edited by hand) says nothing.
        if (!IsDigits(fields[0]) || (!fields[2].empty() && !IsDigits(fields[2])) ||
            !IsDate(fields[6]) || !IsDate(fields[7]) ||
            (!fields[8].empty() && !IsDigits(fields[8])) ||
            (!fields[9].empty() && !IsDigits(fields[9]))) {
            continue;
        }
        GoneCode gone;
        // The order here is the file's field order, so fields[7] lands in lastListed. The fields
        // are views into bytes, hence the copies below.
        std::string* targets[FieldCount] = {&gone.bankCode,          &gone.bankName,
                                            &gone.branchCode,        &gone.branchName,
                                            &gone.bankWrittenName,   &gone.branchWrittenName,
                                            &gone.firstListed,       &gone.lastListed,
                                            &gone.successorBankCode, &gone.successorBranchCode,
                                            &gone.successorBankName, &gone.successorBranchName,
                                            &gone.certainty,         &gone.evidence};
        for (int i = 0; i < FieldCount; ++i) {
            *targets[i] = std::string(fields[i]);
        }
        // Noted before the record is moved into found, since the move may empty bankCode.
        if (gone.branchCode.empty()) {
            banksFound.insert(gone.bankCode);
        }
        found.push_back(std::move(gone));
    }
    // Done after the loop because a bank's own record may follow its branches. Only banks whose
    // own record matched count: with a branch code typed, that record's empty field 2 cannot
    // match, so the branches stay.
    if (collapseBanks) {
        std::erase_if(found, [&](const GoneCode& gone) {
            return !gone.branchCode.empty() && banksFound.contains(gone.bankCode);
        });
    }
    return found;
}

std::string DescribeGoneCode(const GoneCode& gone) {
    // Year and month only: 2020-04-30 gives 2020-04.
    const std::string month = gone.lastListed.substr(0, 7);
    std::string text =
        month + Text(" までの") + BankLabel(gone.bankCode, gone.bankWrittenName, gone.bankName);
    if (!gone.branchCode.empty()) {
        text += " " + (gone.branchWrittenName.empty() ? gone.branchName : gone.branchWrittenName) +
                " " + gone.branchCode;
    }
    text += Text("。");
    if (gone.successorBankCode.empty()) {
        return text + Text("移った先はデータにありません");
    }
    if (gone.successorBranchCode.empty()) {
        text += BankLabel(gone.successorBankCode, gone.successorBankName, {}) + " " +
                gone.successorBankCode;
    } else if (gone.successorBankCode == gone.bankCode) {
        // The branch moved within its own bank, so the bank is not named again.
        text += gone.successorBranchName + " " + gone.successorBranchCode;
    } else {
        text += BankLabel(gone.successorBankCode, gone.successorBankName, {}) + " " +
                gone.successorBranchName + " " + gone.successorBankCode + "-" +
                gone.successorBranchCode;
    }
    text += Text(" へ");
    // The stored certainty is CP932, so it is compared with the converted literal; only an
    // estimated successor is shown with its evidence.
    if (gone.certainty == Text("推定")) {
        text += Text(" (推定: ") + gone.evidence + Text(" が一致)");
    }
    return text;
}
