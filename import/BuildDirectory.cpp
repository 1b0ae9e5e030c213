/*
 * Turns the banks and branches of an import source into the bytes of the directory file, held in
 * memory and returned to the caller. One pass over the source checks codes and converts names,
 * gathering problems instead of stopping at the first, so that one error message can report on the
 * whole source. Only when that pass leaves no problem, and there is at least one branch, are the
 * finished lines sorted and joined.
 */
#include "import/BuildDirectory.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "import/DirectoryName.h"
#include "search/DataFile.h"

namespace {

// One line of the directory file: a branch's four fields, the two written names and the line
// end.
std::string RecordLine(const std::string& bankCode, const std::string& bankName,
                       const std::string& branchCode, const std::string& branchName,
                       const std::string& bankWritten, const std::string& branchWritten) {
    // Readers find fields by position, counted from 0, so this order is part of the file format.
    // The parts are joined without quoting; none may hold a separator or a line end.
    return bankCode + FieldSeparator + bankName + FieldSeparator + branchCode + FieldSeparator +
           branchName + FieldSeparator + bankWritten + FieldSeparator + branchWritten + "\r\n";
}

}  // namespace

Directory BuildDirectory(const ImportSource& source, const ImportProgress& progress) {
    // The text is complete when the line is stored; the two codes are kept beside it only as sort
    // keys.
    struct Line {
        std::string bankCode;
        std::string branchCode;
        std::string text;
    };
    // Starts from a copy of the problems the source already carries, so these stop the build as
    // well.
    ProblemList problems = source.problems;
    std::vector<Line> lines;
    std::set<std::string> bankCodes;
    // A name that can't be converted is noted and replaced by an empty one, so checking goes on.
    // The line made with it never gets out, because the noted problem makes the function throw
    // after the loop.
    const auto name = [&](const std::string& kana, const std::string& where, const char* what) {
        try {
            return DirectoryName(kana);
        } catch (const ImportError& error) {
            problems.Add(where + ": " + what + error.what());
            return std::string();
        }
    };
    const auto writtenName = [&](const std::string& written, const std::string& where,
                                 const char* what) {
        try {
            return WrittenDirectoryName(written);
        } catch (const ImportError& error) {
            problems.Add(where + ": " + what + error.what());
            return std::string();
        }
    };
    Directory directory;
    for (std::size_t b = 0; b < source.banks.size(); ++b) {
        const SourceBank& bank = source.banks[b];
        const std::string where = BankWhere(bank.code);
        if (!IsDigits(bank.code, 4)) {
            problems.Add(where + ": 銀行コードが 4 桁の数字ではありません");
        }
        // insert reports false in second when the code was there before. The set spans the whole
        // source, whereas branchCodes below is new for each bank: two banks may both have a branch
        // 001, one bank may not have it twice.
        if (!bankCodes.insert(bank.code).second) {
            problems.Add(where + ": 銀行コードが二度あります");
        }
        const std::string bankName = name(bank.kana, where, "銀行の");
        const std::string bankWritten = writtenName(bank.name, where, "銀行の");
        std::set<std::string> branchCodes;
        for (const SourceBranch& branch : bank.branches) {
            const std::string branchWhere = BranchWhere(bank.code, branch.code);
            if (!IsDigits(branch.code, 3)) {
                problems.Add(branchWhere + ": 支店コードが 3 桁の数字ではありません");
            }
            if (!branchCodes.insert(branch.code).second) {
                problems.Add(branchWhere + ": 支店コードが二度あります");
            }
            const std::string branchName = name(branch.kana, branchWhere, "支店の");
            const std::string branchWritten = writtenName(branch.name, branchWhere, "支店の");
            lines.push_back({bank.code, branch.code,
                             RecordLine(bank.code, bankName, branch.code, branchName, bankWritten,
                                        branchWritten)});
        }
        // Reports after every 32nd bank and after the last: 70 banks give 32, 64 and 70. An empty
        // std::function would throw when called, hence the test of progress first.
        if (progress && (b % 32 == 31 || b + 1 == source.banks.size())) {
            progress(b + 1, source.banks.size());
        }
    }
    if (problems.Count() > 0) {
        std::string message = "取り込めない記録があります (" + std::to_string(problems.Count()) +
                              " 件)。何も書き込んでいません:";
        for (const std::string& problem : problems.Listed()) {
            message += "\n  " + problem;
        }
        // The list can be shorter than the count; the last line of the message then tells how many
        // problems it leaves out.
        if (problems.Count() > problems.Listed().size()) {
            message +=
                "\n  ほか " + std::to_string(problems.Count() - problems.Listed().size()) + " 件";
        }
        throw ImportError(message);
    }
    // A source without a bank or a branch is a broken download or a changed format, never a
    // directory: written, it would leave every search empty.
    if (source.banks.empty()) {
        throw ImportError("読み込み元に銀行が 1 件もありません。何も書き込んでいません");
    }
    // Single banks without branches are accepted; they add to bankCount but have no line.
    if (lines.empty()) {
        throw ImportError("読み込み元に支店が 1 件もありません。何も書き込んでいません");
    }
    // Comparing the codes as text gives numeric order, since by now each has a fixed width of 4 or
    // 3 digits ("0009" before "0010"). No pair of codes occurs twice, so the result doesn't depend
    // on the order in the source.
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return std::tie(a.bankCode, a.branchCode) < std::tie(b.bankCode, b.branchCode);
    });
    for (const Line& line : lines) {
        directory.bytes += line.text;
    }
    directory.bankCount = source.banks.size();
    directory.branchCount = lines.size();
    return directory;
}
