#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "search/Matching.h"

// The history of gone codes, BankHistory.csv beside BankData.csv: one record a line, CP932, CR LF.
// Its fields 0 to 5 are those of a directory line (bank code, bank kana, branch code, branch
// kana, written bank and branch names; the branch fields are empty in a bank's own record), so
// the search's conditions match it as they match the directory. Then: 6 the first and 7 the last
// release date (YYYY-MM-DD) that listed the code, 8 and 9 the successor's bank and branch codes,
// 10 and 11 its written bank and branch names, 12 how sure the successor is (確実 or 推定, empty
// with none), 13 what in the releases shows it. A line starting with "#" is the file's own
// record: the first and the last release it was built from, and how many.

/// Name of the history file, beside the directory file.
inline constexpr std::string_view HistoryFileName = "BankHistory.csv";

/// One gone code as the history holds it: fields 0 to 13, CP932, as stored.
struct GoneCode {
    std::string bankCode;
    std::string bankName;
    std::string branchCode;  ///< empty: the bank as a whole is gone
    std::string branchName;
    std::string bankWrittenName;
    std::string branchWrittenName;
    std::string firstListed;  ///< YYYY-MM-DD
    std::string lastListed;   ///< YYYY-MM-DD
    std::string successorBankCode;
    std::string successorBranchCode;
    std::string successorBankName;
    std::string successorBranchName;
    std::string certainty;
    std::string evidence;

    bool operator==(const GoneCode&) const = default;
};

/// The history file that goes with the directory file at dataPath: beside the file it names
/// where it is a link and a refresh has written the history there, else beside dataPath.
std::string HistoryFilePath(const std::string& dataPath);

/// What the history says for the typed conditions (as RunSearch takes them): its records that
/// match, in file order; where a bank's own record matches, its branches' records are left out.
/// All records when every condition is empty. A missing, unreadable or damaged file gives
/// nothing (and a damaged line is skipped): the history never stops a search.
std::vector<GoneCode> LookUpHistory(const std::string& historyPath, const SearchConditions& typed,
                                    bool collapseBanks = true);

/// What the window shows for a gone code, CP932, such as
/// "2020-04 までの北越銀行。第四北越銀行 0140 へ".
std::string DescribeGoneCode(const GoneCode& gone);
