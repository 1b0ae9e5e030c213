/*
 * Turns a path into a list of banks with their branches, whichever supported form the path has.
 * ReadImportSource tells the forms apart by file status, name and contents, and the first that
 * fits wins. Packed and unpacked packages both go through ParseZenginData, which strips the
 * JavaScript around the data, while a source folder goes through ReadSourceData, which joins one
 * branch file to each bank. Problems with single records gather in source.problems; a path of no
 * known form throws ImportError.
 */
#include "import/ImportSource.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "import/DirectoryName.h"
#include "import/ImportSystem.h"
#include "import/PackageArchive.h"
#include "import/SourceCsv.h"
#include "import/SourceJson.h"
#include "import/Utf8Path.h"

namespace fs = std::filesystem;

namespace {

ImportSource ReadSourceData(const fs::path& dataFolder, const std::string& packageJson) {
    ImportSource source;
    const fs::path banksPath = dataFolder / "banks.json";
    std::vector<SourceBank> banks =
        ReadBankList(ReadSourceFile(banksPath), banksPath.string(), source.problems);
    for (SourceBank& bank : banks) {
        // A code that is not four digits is refused by its own check, and never becomes a path.
        if (!IsDigits(bank.code, 4)) {
            // The bank is kept without branches, so that the later check of its code still sees
            // it.
            source.banks.push_back(std::move(bank));
            continue;
        }
        const fs::path branchesPath = dataFolder / "branches" / (bank.code + ".json");
        std::error_code error;
        if (!fs::is_regular_file(branchesPath, error)) {
            source.problems.Add(BankWhere(bank.code) + ": 支店の一覧 " + branchesPath.string() +
                                " がありません");
            // A bank without its branch file is left out of the result, and the problem noted
            // above is the only trace of it.
            continue;
        }
        bank.branches = ReadBranchList(ReadSourceFile(branchesPath), branchesPath.string(),
                                       source.problems, bank.code);
        source.banks.push_back(std::move(bank));
    }
    source.description = DescribePackage(packageJson, "zengin-code source-data");
    return source;
}

// A missing file gives an empty string, so a folder without package.json can still be imported.
std::string ReadIfPresent(const fs::path& path) {
    return fs::is_regular_file(path) ? ReadSourceFile(path) : std::string();
}

}  // namespace

ImportSource ParseZenginData(std::string_view script, const std::string& origin) {
    constexpr std::string_view Exports = "module.exports";
    auto at = script.find(Exports);
    if (at != script.npos) {
        at = script.find_first_not_of(" \t\r\n", at + Exports.size());
    }
    // Both searches end in npos when nothing is found, so one test covers a missing export, a
    // script that stops after it, and any character other than the equals sign.
    if (at == script.npos || script[at] != '=') {
        throw ImportError(origin + " に \"module.exports =\" がありません");
    }
    std::string_view body = script.substr(at + 1);
    // What remains must parse as JSON, which allows no closing semicolon: "= {...};" with a line
    // break after it is cut down to the object.
    while (!body.empty() && std::string_view(" \t\r\n;").find(body.back()) != body.npos) {
        body.remove_suffix(1);
    }
    ImportSource source;
    source.banks = ReadBankListWithBranches(body, origin, source.problems);
    return source;
}

ImportSource ReadImportSource(const std::string& path) {
    std::error_code error;
    const auto status = fs::status(Utf8Path(path), error);
    if (!fs::exists(status)) {
        // A path that cannot be examined, for instance for lack of permission, also counts as not
        // existing here; the error code separates it from one that is really absent.
        if (error && error != std::errc::no_such_file_or_directory) {
            throw ImportError(path + " を調べられません: " + error.message());
        }
        throw ImportError(path + " がありません");
    }
    // Must come before the archive branch, which takes every other regular file to be a package.
    if (fs::is_regular_file(status) && IsDirectoryCsvPath(path)) {
        return DirectoryCsvSource(ReadSourceFile(Utf8Path(path)), path);
    }
    if (fs::is_regular_file(status)) {
        const PackageFiles files = ReadPackageArchive(path);
        if (!files.hasData) {
            throw ImportError(path +
                              " に lib/zengin-data.js がありません (zengin-code の"
                              "パッケージではないようです)");
        }
        ImportSource source = ParseZenginData(files.data, path + ":lib/zengin-data.js");
        source.description = DescribePackage(files.packageJson, "zengin-code");
        return source;
    }
    // A FIFO or a device is neither a package nor a folder of one, and is never opened.
    if (!fs::is_directory(status)) {
        throw ImportError(path +
                          " はふつうのファイルでもフォルダーでもありません。\n"
                          "zengin-code のパッケージ (.tgz かその展開先) か source-data の"
                          "フォルダーを指定してください");
    }
    const fs::path folder = Utf8Path(path);
    // The built package data is looked for first, so a folder that also holds data/banks.json is
    // read from lib/zengin-data.js.
    if (fs::is_regular_file(folder / "lib" / "zengin-data.js")) {
        const fs::path dataPath = folder / "lib" / "zengin-data.js";
        ImportSource source = ParseZenginData(ReadSourceFile(dataPath), dataPath.string());
        source.description = DescribePackage(ReadIfPresent(folder / "package.json"), "zengin-code");
        return source;
    }
    if (fs::is_regular_file(folder / "data" / "banks.json")) {
        return ReadSourceData(folder / "data", ReadIfPresent(folder / "package.json"));
    }
    if (fs::is_regular_file(folder / "banks.json")) {
        // Here the path is the data folder itself, so package.json is expected one level up: for
        // source/data it is source/package.json.
        return ReadSourceData(folder, ReadIfPresent(folder.parent_path() / "package.json"));
    }
    throw ImportError(path +
                      " には lib/zengin-data.js も data/banks.json もありません。\n"
                      "zengin-code のパッケージ (.tgz かその展開先) か source-data のフォルダーを"
                      "指定してください");
}
