#include <string>
#include <string_view>

#include "platform/Controls.h"
#include "text/ConditionInput.h"
#include "text/NameWords.h"

// A line copied from an invoice or a statement holds the bank and the branch together; pasted
// into either name box, it goes into both, so the user sees what each box will search. Both
// backends call this before taking a paste.

void TEdit::PairNames(TEdit* branchBox) {
    m_bankBox = this;
    m_branchBox = branchBox;
    branchBox->m_bankBox = this;
    branchBox->m_branchBox = branchBox;
}

bool TEdit::PasteNames(std::string_view utf8) {
    if (m_bankBox == nullptr || m_branchBox == nullptr) {
        return false;
    }
    // Only the line a paste brings counts, as for any paste.
    const auto split = SplitNamesLine(PastedLine(utf8));
    if (!split) {
        return false;
    }
    m_bankBox->ReplaceByPaste(split->bank);
    m_branchBox->ReplaceByPaste(split->branch);
    return true;
}
