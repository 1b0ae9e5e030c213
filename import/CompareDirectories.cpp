/*
 * Finds what a new directory file adds, removes and renames by sorting both files' lines on bank
 * and branch code and walking the two sorted lists side by side once. The keyed lines are views
 * into the callers' bytes, so those bytes must stay alive and unchanged during the comparison.
 * Counts cover every difference, while the lists of examples stop at MaxListed. The record counts
 * gathered on the way are what the shrink test works on.
 */
#include "import/CompareDirectories.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "search/DataFile.h"
#include "search/Matching.h"

namespace {

// A line with its two codes, for matching records of two files.
struct KeyedLine {
    std::string_view bankCode;
    std::string_view branchCode;
    std::string_view line;
};

std::vector<KeyedLine> KeyedLines(std::string_view bytes) {
    std::vector<KeyedLine> keyed;
    for (const std::string_view line : DataLines(bytes)) {
        if (line.empty()) {
            continue;
        }
        keyed.push_back(
            {ExtractField(line, FieldSeparator, 0), ExtractField(line, FieldSeparator, 2), line});
    }
    // The sort is stable, so lines with equal codes stay in file order and duplicates are paired
    // first with first; a surplus duplicate counts as added or removed.
    std::stable_sort(keyed.begin(), keyed.end(), [](const KeyedLine& a, const KeyedLine& b) {
        return std::tie(a.bankCode, a.branchCode) < std::tie(b.bankCode, b.branchCode);
    });
    return keyed;
}

DirectoryRecord RecordOf(const KeyedLine& keyed) {
    DirectoryRecord record;
    record.bankCode = keyed.bankCode;
    record.branchCode = keyed.branchCode;
    // Fields 4 and 5, the written names, count only on lines that reach them.
    const auto separators =
        static_cast<std::size_t>(std::count(keyed.line.begin(), keyed.line.end(), FieldSeparator));
    // Names are later compared by position, so this order matters. A line with four separators
    // reaches field 4 but not 5 and gives fields 1, 3 and 4.
    for (const int field : {1, 3, 4, 5}) {
        if (field <= 3 || separators >= static_cast<std::size_t>(field)) {
            record.names.emplace_back(ExtractField(keyed.line, FieldSeparator, field));
        }
    }
    return record;
}

}  // namespace

DirectoryChanges CompareDirectories(std::string_view current, std::string_view next) {
    const std::vector<KeyedLine> before = KeyedLines(current);
    const std::vector<KeyedLine> after = KeyedLines(next);
    DirectoryChanges changes;
    changes.currentRecords = before.size();
    changes.newRecords = after.size();
    // make runs only while the list has room; the count goes up either way.
    const auto note = [](std::size_t& count, auto& listed, auto&& make) {
        if (listed.size() < MaxListed) {
            listed.push_back(make());
        }
        ++count;
    };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < before.size() || j < after.size()) {
        // The end-of-list tests come first, so neither list is read past its end.
        const bool onlyBefore =
            j == after.size() ||
            (i < before.size() && std::tie(before[i].bankCode, before[i].branchCode) <
                                      std::tie(after[j].bankCode, after[j].branchCode));
        const bool onlyAfter =
            !onlyBefore &&
            (i == before.size() || std::tie(after[j].bankCode, after[j].branchCode) <
                                       std::tie(before[i].bankCode, before[i].branchCode));
        if (onlyBefore) {
            note(changes.removed, changes.removedListed, [&] { return RecordOf(before[i]); });
            ++i;
        } else if (onlyAfter) {
            note(changes.added, changes.addedListed, [&] { return RecordOf(after[j]); });
            ++j;
        } else {
            DirectoryRecord was = RecordOf(before[i]);
            DirectoryRecord now = RecordOf(after[j]);
            // Names are compared where both records have them: a file that gains the written
            // names renames nothing by that alone.
            const std::size_t shared = std::min(was.names.size(), now.names.size());
            if (!std::equal(was.names.begin(), was.names.begin() + shared, now.names.begin())) {
                note(changes.renamed, changes.renamedListed, [&] {
                    return RenamedRecord{std::move(was), std::move(now)};
                });
            }
            ++i;
            ++j;
        }
    }
    return changes;
}

bool Shrinks(const DirectoryChanges& changes) {
    // Multiplied out to stay in whole numbers: against 1000 current records, 899 new ones give
    // 89900 < 90000 and shrink, 900 do not. With no current records the right side is 0 and the
    // answer is false.
    return changes.newRecords * 100 < changes.currentRecords * MinKeptPercent;
}
