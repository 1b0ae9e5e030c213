#pragma once

// The JSON of a source, read event by event: the bank and branch lists and a package.json.

#include <string>
#include <string_view>
#include <vector>

#include "import/ImportError.h"
#include "import/ImportSource.h"

/// The banks of a bank list (banks.json: codes and names, no branches). Entries that cannot be
/// imported are noted in problems and left out; throws ImportError when text is not a JSON list.
std::vector<SourceBank> ReadBankList(std::string_view text, const std::string& origin,
                                     ProblemList& problems);

/// The banks of a list that holds each bank's branches (lib/zengin-data.js's object), as
/// ReadBankList reads them.
std::vector<SourceBank> ReadBankListWithBranches(std::string_view text, const std::string& origin,
                                                 ProblemList& problems);

/// The branches of bankCode's branch list (branches/NNNN.json), as ReadBankList reads them.
std::vector<SourceBranch> ReadBranchList(std::string_view text, const std::string& origin,
                                         ProblemList& problems, const std::string& bankCode);

/// "name version" of a package.json for the report, on one line of readable length whatever the
/// file holds; fallback names a package without a name. Throws ImportError when it is not JSON.
std::string DescribePackage(const std::string& packageJson, const std::string& fallback);
