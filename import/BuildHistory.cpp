#include "import/BuildHistory.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "import/DirectoryName.h"
#include "text/Cp932.h"

namespace {

struct Branch {
    std::string kana;
    std::string name;  // as written; the kana where the source writes none
};

struct Bank {
    std::string kana;
    std::string name;
    std::map<std::string, Branch> branches;
};

using Listing = std::map<std::string, Bank>;

// The name two releases are compared by: as written, or the kana where none is written.
std::string Named(const std::string& name, const std::string& kana) {
    return name.empty() ? kana : name;
}

Listing ListingOf(const ImportSource& source) {
    Listing listing;
    for (const SourceBank& bank : source.banks) {
        Bank& entry = listing[bank.code];
        entry.kana = bank.kana;
        entry.name = Named(bank.name, bank.kana);
        for (const SourceBranch& branch : bank.branches) {
            entry.branches[branch.code] = Branch{branch.kana, Named(branch.name, branch.kana)};
        }
    }
    return listing;
}

std::set<std::string> BranchNames(const Bank& bank) {
    std::set<std::string> names;
    for (const auto& [code, branch] : bank.branches) {
        names.insert(branch.name);
    }
    return names;
}

// One gone code, UTF-8 until it is written.
struct Record {
    std::string bankCode;
    std::string branchCode;  // empty: the bank as a whole
    std::string bankKana;
    std::string branchKana;
    std::string bankName;
    std::string branchName;
    std::string first;
    std::string last;
    std::string successorBank{};
    std::string successorBranch{};
    std::string successorBankName{};
    std::string successorBranchName{};
    std::string certainty{};  // 確実, 推定, or empty with no successor
    std::string evidence{};   // what in the releases shows the successor
};

constexpr const char* Certain = "確実";
constexpr const char* Likely = "推定";

struct Successor {
    std::string code;
    std::string certainty;
    std::string evidence;
};

// Where a bank gone after release `last` went, judged by release `next` (the first without it):
// - the bank whose written name changed in that step to one that holds the gone bank's name
//   (第四 becoming 第四北越 as 北越 goes) is its successor for certain;
// - otherwise the bank that gained the most of its branches' written names in that step: for
//   certain when that is at least half of them, likely when at least a quarter and twice as many as
//   any other bank; never on a single name (a lone 本店 is gained by some bank every year).
Successor BankSuccessor(const std::string& code, const Listing& last, const Listing& next) {
    const Bank& gone = last.at(code);
    std::vector<std::string> renamed;
    for (const auto& [otherCode, other] : next) {
        const auto before = last.find(otherCode);
        if (otherCode != code && before != last.end() && before->second.name != other.name &&
            !gone.name.empty() && other.name.find(gone.name) != std::string::npos) {
            renamed.push_back(otherCode);
        }
    }
    if (renamed.size() == 1) {
        return {renamed.front(), Certain,
                "名称 " + last.at(renamed.front()).name + "→" + next.at(renamed.front()).name};
    }
    const std::set<std::string> names = BranchNames(gone);
    std::size_t best = 0;
    std::size_t second = 0;
    std::string bestCode;
    for (const auto& [otherCode, other] : next) {
        if (otherCode == code) {
            continue;
        }
        const auto before = last.find(otherCode);
        std::size_t gained = 0;
        for (const auto& [branchCode, branch] : other.branches) {
            bool had = false;
            if (before != last.end()) {
                for (const auto& [oldCode, oldBranch] : before->second.branches) {
                    had = had || oldBranch.name == branch.name;
                }
            }
            if (!had && names.contains(branch.name)) {
                ++gained;
            }
        }
        if (gained > best) {
            second = best;
            best = gained;
            bestCode = otherCode;
        } else if (gained > second) {
            second = gained;
        }
    }
    const std::string evidence =
        "支店名 " + std::to_string(best) + "/" + std::to_string(names.size());
    if (best >= 2 && best * 2 >= names.size() && best > second) {
        return {bestCode, Certain, evidence};
    }
    if (best >= 2 && best * 4 >= names.size() && best >= 2 * second) {
        return {bestCode, Likely, evidence};
    }
    return {};
}

// The branch of bank `into` in release `next` that took the written name `name` in that step
// (it did not carry it in `last`), when there is exactly one.
std::string BranchTakingName(const std::string& into, const std::string& goneCode,
                             const std::string& name, bool sameBank, const Listing& last,
                             const Listing& next) {
    const auto after = next.find(into);
    if (after == next.end()) {
        return {};
    }
    const auto before = last.find(into);
    std::string found;
    int count = 0;
    for (const auto& [code, branch] : after->second.branches) {
        if (branch.name != name || (sameBank && code == goneCode)) {
            continue;
        }
        bool had = false;
        if (before != last.end()) {
            const auto old = before->second.branches.find(code);
            had = old != before->second.branches.end() && old->second.name == name;
        }
        if (!had) {
            found = code;
            ++count;
        }
    }
    return count == 1 ? found : std::string();
}

bool IsCode(const std::string& code) {
    return !code.empty() && code.size() <= 8 &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Field(const std::string& utf8, bool kana) {
    if (utf8.empty()) {
        return {};
    }
    return kana ? DirectoryName(utf8) : WrittenDirectoryName(utf8);
}

}  // namespace

std::string ReleaseDate(std::string_view description) {
    const std::size_t at = description.rfind("-p");
    const std::string_view digits =
        at == description.npos ? std::string_view() : description.substr(at + 2);
    if (digits.size() != 8 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        throw ImportError(Abridged(std::string(description)) +
                          ": 版 (1.0.0-pYYYYMMDD) からデータの日付が読めません");
    }
    return std::string(digits.substr(0, 4)) + "-" + std::string(digits.substr(4, 2)) + "-" +
           std::string(digits.substr(6, 2));
}

HistoryFile BuildHistory(std::vector<HistoryRelease> releases) {
    if (releases.size() < 2) {
        throw ImportError("履歴には 2 つ以上の版が要ります");
    }
    std::sort(releases.begin(), releases.end(),
              [](const HistoryRelease& a, const HistoryRelease& b) { return a.date < b.date; });
    for (std::size_t i = 1; i < releases.size(); ++i) {
        if (releases[i].date == releases[i - 1].date) {
            throw ImportError("同じ日付 (" + releases[i].date + ") の版が 2 つあります");
        }
    }
    std::vector<Listing> listings;
    for (const HistoryRelease& release : releases) {
        listings.push_back(ListingOf(release.source));
    }
    const Listing& newest = listings.back();
    const std::size_t count = listings.size();

    // Every code pair ever listed: the releases that listed it, first and last.
    struct Span {
        std::size_t first = 0;
        std::size_t last = 0;
    };
    std::map<std::string, Span> banks;
    std::map<std::pair<std::string, std::string>, Span> branches;
    for (std::size_t i = 0; i < count; ++i) {
        for (const auto& [bankCode, bank] : listings[i]) {
            banks.try_emplace(bankCode, Span{i, i}).first->second.last = i;
            for (const auto& entry : bank.branches) {
                branches.try_emplace({bankCode, entry.first}, Span{i, i}).first->second.last = i;
            }
        }
    }

    std::vector<Record> records;
    std::map<std::string, Successor> bankSuccessors;
    for (const auto& [bankCode, span] : banks) {
        if (newest.contains(bankCode)) {
            continue;
        }
        const Bank& bank = listings[span.last].at(bankCode);
        const Successor successor =
            BankSuccessor(bankCode, listings[span.last], listings[span.last + 1]);
        bankSuccessors[bankCode] = successor;
        Record record{bankCode,
                      {},
                      bank.kana,
                      {},
                      bank.name,
                      {},
                      releases[span.first].date,
                      releases[span.last].date};
        if (!successor.code.empty()) {
            record.successorBank = successor.code;
            record.successorBankName = listings[span.last + 1].at(successor.code).name;
            record.certainty = successor.certainty;
            record.evidence = successor.evidence;
        }
        records.push_back(std::move(record));
    }
    for (const auto& [codes, span] : branches) {
        const auto& [bankCode, branchCode] = codes;
        const auto current = newest.find(bankCode);
        if (current != newest.end() && current->second.branches.contains(branchCode)) {
            continue;
        }
        const Listing& last = listings[span.last];
        const Listing& next = listings[span.last + 1];
        const Bank& bank = last.at(bankCode);
        const Branch& branch = bank.branches.at(branchCode);
        Record record{bankCode,
                      branchCode,
                      bank.kana,
                      branch.kana,
                      bank.name,
                      branch.name,
                      releases[span.first].date,
                      releases[span.last].date};
        // A branch that went with its bank went to the bank's successor, under its written name;
        // one that went while its bank stayed went to the branch that took its written name.
        std::string into = bankCode;
        bool sameBank = true;
        if (!next.contains(bankCode)) {
            const auto bankSuccessor = bankSuccessors.find(bankCode);
            into =
                bankSuccessor == bankSuccessors.end() ? std::string() : bankSuccessor->second.code;
            sameBank = false;
        }
        const std::string taking =
            into.empty() ? std::string()
                         : BranchTakingName(into, branchCode, branch.name, sameBank, last, next);
        if (!taking.empty()) {
            record.successorBank = into;
            record.successorBranch = taking;
            record.successorBankName = next.at(into).name;
            record.successorBranchName = next.at(into).branches.at(taking).name;
            record.certainty = sameBank ? Certain : bankSuccessors[bankCode].certainty;
            record.evidence = "支店名";
        }
        records.push_back(std::move(record));
    }
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        return std::tie(a.bankCode, a.branchCode) < std::tie(b.bankCode, b.branchCode);
    });

    HistoryFile file;
    // The file's own record first: the releases it was built from.
    file.bytes = "#," + releases.front().date + "," + releases.back().date + "," +
                 std::to_string(count) + "\r\n";
    for (const Record& record : records) {
        std::string line;
        try {
            if (!IsCode(record.bankCode) ||
                !(record.branchCode.empty() || IsCode(record.branchCode))) {
                throw ImportError("コードが数字ではありません");
            }
            line = record.bankCode + "," + Field(record.bankKana, true) + "," + record.branchCode +
                   "," + Field(record.branchKana, true) + "," + Field(record.bankName, false) +
                   "," + Field(record.branchName, false) + "," + record.first + "," + record.last +
                   "," + record.successorBank + "," + record.successorBranch + "," +
                   Field(record.successorBankName, false) + "," +
                   Field(record.successorBranchName, false) + "," + Utf8ToCp932(record.certainty) +
                   "," + Field(record.evidence, false) + "\r\n";
        } catch (const ImportError& error) {
            file.problems.Note([&] {
                return "銀行 " + Abridged(record.bankCode) +
                       (record.branchCode.empty() ? "" : " 支店 " + Abridged(record.branchCode)) +
                       ": " + error.what();
            });
            continue;
        }
        file.bytes += line;
        (record.branchCode.empty() ? file.goneBanks : file.goneBranches) += 1;
        file.withSuccessor += record.successorBank.empty() ? 0 : 1;
    }
    return file;
}
