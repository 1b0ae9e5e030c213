/*
 * Rereads a search's two names through CapitalsAsKana, independently of each other.
 */
#include "search/CapitalsReading.h"

#include "text/ConditionInput.h"

std::optional<SearchConditions> NamesInCapitalsAsKana(const SearchConditions& typed) {
    auto bankName = CapitalsAsKana(typed.bankName);
    auto branchName = CapitalsAsKana(typed.branchName);
    if (!bankName && !branchName) {
        return std::nullopt;
    }
    // Starting from a copy keeps the other conditions, and a name without a reading, as typed.
    SearchConditions read = typed;
    if (bankName) {
        read.bankName = std::move(*bankName);
    }
    if (branchName) {
        read.branchName = std::move(*branchName);
    }
    return read;
}
