// The tools as Windows runs them: separate processes with wide command lines, a data file kept
// from writers by its share mode, folders named in Japanese, binary output, the importer's forms
// of the zengin-code data.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "search/DataFile.h"
#include "search/SearchRun.h"
#include "tests/common/TempDir.h"
#include "text/Cp932.h"
#include "text/WideText.h"

namespace fs = std::filesystem;

namespace {

// A current directory of one record, for the import to replace.
const std::string OldFile = "0009,OLD,001,OLD\r\n";

// One argument quoted as the C runtime's command-line parser reads it back.
std::wstring Quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    // A backslash is literal to the parser unless its run ends at a quote, so a run is counted
    // here and written once the next character shows which case holds.
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote the run is doubled, plus one backslash to escape the quote itself: one
        // backslash and a quote become three backslashes and the quote. Before other characters
        // the run goes out unchanged.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // A run at the end meets the closing quote, so it is doubled: a folder ending in one backslash
    // gets two, and the closing quote still ends the argument.
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// If the process cannot be started, status keeps its initial 0xFFFFFFFF, which matches neither the
// 0 nor the 1 that the tests expect.
struct ProgramResult {
    DWORD status = ~DWORD{0};
    std::string out;
    std::string err;
};

// Runs program with args (UTF-8) as its own process, output into files, no input; with
// closedPipe, standard output is a pipe whose reading end is already closed.
ProgramResult RunTool(const std::string& program, const std::vector<std::string>& args,
                      bool closedPipe = false) {
    TempDir capture;
    // TRUE makes the handles inheritable. CreateProcessW passes on just those marked so, even when
    // it is told to inherit.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const auto open = [&](const std::string& path, DWORD access, DWORD disposition) {
        return ::CreateFileW(WideFromUtf8(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    // Reading NUL gives end of file at once, so a tool that reads its input cannot hang on it.
    const HANDLE in = open("NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE out = INVALID_HANDLE_VALUE;
    if (closedPipe) {
        // The reading end is closed before the process starts. It is inheritable too, so if it
        // were still open then, the tool would hold a reader of its own pipe and its writes would
        // not fail.
        HANDLE reader = nullptr;
        ::CreatePipe(&reader, &out, &inherit, 0);
        ::CloseHandle(reader);
    } else {
        // A file, unlike a pipe, cannot fill up and block the tool while this process waits for it
        // to end.
        out = open(capture.File("out"), GENERIC_WRITE, CREATE_ALWAYS);
    }
    const HANDLE err = open(capture.File("err"), GENERIC_WRITE, CREATE_ALWAYS);

    // The program's own path comes first, since the tool's runtime takes the first item of the
    // command line as argv[0].
    std::wstring commandLine = Quoted(WideFromUtf8(program));
    for (const auto& arg : args) {
        commandLine += L" " + Quoted(WideFromUtf8(arg));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without this flag CreateProcessW ignores the three handles below.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    ProgramResult result;
    // The command line is passed through data() because CreateProcessW may write into that buffer,
    // so it must not be constant.
    if (::CreateProcessW(WideFromUtf8(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                         0, nullptr, nullptr, &startup, &process)) {
        // After two minutes the tool is ended with status 255, so a hang becomes a failed check.
        // Termination is asynchronous, hence the second wait before the exit code is read.
        if (::WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) {
            ::TerminateProcess(process.hProcess, 255);
            ::WaitForSingleObject(process.hProcess, INFINITE);
        }
        ::GetExitCodeProcess(process.hProcess, &result.status);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    ::CloseHandle(in);
    ::CloseHandle(out);
    ::CloseHandle(err);
    // With a closed pipe no "out" file was made, and result.out stays empty.
    if (!closedPipe) {
        result.out = Slurp(capture.File("out"));
    }
    result.err = Slurp(capture.File("err"));
    return result;
}

// The rows of a search as the tool prints them: the four texts in UTF-8, a TAB between, LF.
std::string ExpectedOutput(const std::string& dataPath, const SearchConditions& conditions) {
    std::string out;
    // The search runs inside this process, so the tool's output is compared with the search code's
    // own rows instead of a stored text.
    RunSearch(dataPath, conditions, [&](int, const ResultRow& row) {
        out += Cp932ToUtf8(row.bankCode) + '\t' + Cp932ToUtf8(row.bankName) + '\t' +
               Cp932ToUtf8(row.branchCode) + '\t' + Cp932ToUtf8(row.branchName) + '\n';
    });
    return out;
}

// Takes UTF-8 literals and converts them to the CP932 that the search compares. An empty text
// leaves its field unrestricted; four empty ones give every row.
SearchConditions Conditions(std::string_view bankCode, std::string_view bankName,
                            std::string_view branchCode, std::string_view branchName) {
    SearchConditions conditions;
    conditions.bankCode = Utf8ToCp932(bankCode);
    conditions.bankName = Utf8ToCp932(bankName);
    conditions.branchCode = Utf8ToCp932(branchCode);
    conditions.branchName = Utf8ToCp932(branchName);
    return conditions;
}

TEST(SearchToolOnWindows, JapaneseArgumentsAndBinaryOutput) {
    // Each way of typing a name reaches the tool whole through the wide command line and finds
    // what the search form finds.
    struct Case {
        std::vector<std::string> args;
        SearchConditions searched;
    };
    // Small kana, romaji and full-width katakana are all expected to become half-width kana with
    // full-size letters: ｼﾝｼﾞｭｸ, shinjuku and シンジュク are each checked against ｼﾝｼﾞﾕｸ.
    const Case cases[] = {
        {{"--bank-code", "0005"}, Conditions("0005", "", "", "")},
        {{"--branch-name", "ｼﾝｼﾞｭｸ"}, Conditions("", "", "", "ｼﾝｼﾞﾕｸ")},
        {{"--branch-name", "shinjuku"}, Conditions("", "", "", "ｼﾝｼﾞﾕｸ")},
        {{"--branch-name=シンジュク"}, Conditions("", "", "", "ｼﾝｼﾞﾕｸ")},
        {{"--bank-name", "みずほ", "--branch-code", "001"}, Conditions("", "ﾐｽﾞﾎ", "001", "")},
        {{}, Conditions("", "", "", "")},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--data", SHIPPED_DATA};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramResult result = RunTool(SEARCH_TOOL, args);
        const std::string expected = ExpectedOutput(SHIPPED_DATA, c.searched);
        EXPECT_EQ(result.status, 0U) << c.args.size() << result.err;
        // Two empty outputs would compare equal, so each case must find at least one row.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(result.out, expected) << (c.args.empty() ? "every row" : c.args.back());
        // A standard output left in text mode would turn each LF into CR LF.
        EXPECT_EQ(result.out.find('\r'), std::string::npos);
        EXPECT_EQ(result.err, "");
    }
}

TEST(SearchToolOnWindows, ReadsTheFileBesideItselfInAFolderNamedInJapanese) {
    TempDir dir;
    const std::string folder = dir.File("銀行ツール ﾃｽﾄ");
    fs::create_directory(PathOf(folder));
    const std::string program = folder + "\\mitsuketarou-search.exe";
    fs::copy_file(PathOf(SEARCH_TOOL), PathOf(program));
    const std::string data =
        dir.Write("銀行ツール ﾃｽﾄ/BankData.csv",
                  Utf8ToCp932("0005,ﾐﾂﾋﾞｼ,001,ﾎﾝﾃﾝ\r\n0009,ﾐﾂｲ,002,ｷﾞﾝｻﾞ\r\n"));
    // No --data here, so the tool has to find BankData.csv from its own location.
    const ProgramResult result = RunTool(program, {"--bank-code", "0009"});
    EXPECT_EQ(result.status, 0U) << result.err;
    EXPECT_EQ(result.out, "0009\tﾐﾂｲ\t002\tｷﾞﾝｻﾞ\n");
    // The same folder is used again without its file; were the file still there, the second run
    // would succeed and prove nothing.
    ASSERT_TRUE(fs::remove(PathOf(data)));
    const ProgramResult missing = RunTool(program, {});
    EXPECT_EQ(missing.status, 1U);
    // The message names the file it looked for, in the program's own folder.
    EXPECT_EQ(missing.err, "mitsuketarou-search: " + dir.Path() +
                               "\\銀行ツール ﾃｽﾄ\\BankData.csv: " + "ファイルが見つかりません.\n");
}

TEST(SearchToolOnWindows, FileHeldOpenForWritingByAnotherProgram) {
    TempDir dir;
    const std::string data = dir.Write("BankData.csv", Utf8ToCp932("0005,ﾐﾂﾋﾞｼ,001,ﾎﾝﾃﾝ\r\n"));
    {
        // This process is the other program: the tool runs as a process of its own.
        const HANDLE writer = ::CreateFileW(WideFromUtf8(data).c_str(), GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(writer, INVALID_HANDLE_VALUE);
        // The writer shares both reading and writing, so the refusal comes from the tool's own
        // share mode, which does not admit an open writer.
        const ProgramResult result = RunTool(SEARCH_TOOL, {"--data", data});
        ::CloseHandle(writer);
        EXPECT_EQ(result.status, 1U);
        EXPECT_EQ(result.out, "");
        // 32 is the Windows code ERROR_SHARING_VIOLATION.
        EXPECT_EQ(result.err, "mitsuketarou-search: " + data + ": I/O エラー (32)\n");
    }
    // With the writer's handle closed, the same file can be searched again.
    const ProgramResult after = RunTool(SEARCH_TOOL, {"--data", data});
    EXPECT_EQ(after.status, 0U) << after.err;
    EXPECT_EQ(after.out, "0005\tﾐﾂﾋﾞｼ\t001\tﾎﾝﾃﾝ\n");
}

TEST(SearchToolOnWindows, ReaderGoneEndsQuietly) {
    // The last argument gives the tool an output pipe without a reader: it must fail with status 1
    // and print no message.
    const ProgramResult result = RunTool(SEARCH_TOOL, {"--data", SHIPPED_DATA}, true);
    EXPECT_EQ(result.status, 1U);
    EXPECT_EQ(result.err, "");
}

// The importer, from the package kept beside the shipped directory.
TEST(ImportToolOnWindows, PackageAndItsFolderReproduceTheShippedDirectory) {
    TempDir dir;
    // The space and the Japanese letters put both the quoting and the wide command line to use.
    const std::string folder = dir.File("データ 更新");
    fs::create_directory(PathOf(folder));
    const std::string shipped = Slurp(SHIPPED_SOURCE);
    // An empty expected text could match an empty target, so the comparison below would mean
    // nothing.
    ASSERT_FALSE(shipped.empty());
    for (const std::string source : {DATA_PACKAGE, UNPACKED_PACKAGE}) {
        const std::string target = folder + "/BankData.csv";
        const ProgramResult result = RunTool(IMPORT_TOOL, {source, target});
        EXPECT_EQ(result.status, 0U) << source << result.err;
        EXPECT_EQ(Slurp(target), shipped) << source;
        // Done twice: the second replaces the first.
    }
    // One entry means that neither import left a temporary or backup file beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(PathOf(folder)), fs::directory_iterator()), 1);
}

TEST(ImportToolOnWindows, SourceDataFolderGivesWhatThePackageGives) {
    // One bank with two branches, as zengin-code's source data and as its package.
    const nlohmann::json branches = {
        {"010", {{"code", "010"}, {"kana", "シンジユク"}, {"name", "新宿"}}},
        {"001", {{"code", "001"}, {"kana", "ホンテン"}, {"name", "本店"}}}};
    nlohmann::json bank = {{"code", "0005"}, {"kana", "ミツビシユ－エフジエイ"}, {"name", "三菱"}};
    TempDir dir;
    fs::create_directories(PathOf(dir.File("ソース/data/branches")));
    // Written before the branches are added to bank below, because in the source form they live in
    // a file of their own, named by bank code.
    dir.Write("ソース/data/banks.json", nlohmann::json{{"0005", bank}}.dump());
    dir.Write("ソース/data/branches/0005.json", branches.dump());
    // The package form nests the same branches inside the bank, so both imports start from equal
    // data.
    bank["branches"] = branches;
    fs::create_directories(PathOf(dir.File("パッケージ/lib")));
    dir.Write("パッケージ/lib/zengin-data.js",
              "module.exports = " + nlohmann::json{{"0005", bank}}.dump() + ";\n");

    const ProgramResult fromSource = RunTool(IMPORT_TOOL, {dir.File("ソース"), dir.File("a.csv")});
    const ProgramResult fromPackage =
        RunTool(IMPORT_TOOL, {dir.File("パッケージ"), dir.File("b.csv")});
    EXPECT_EQ(fromSource.status, 0U) << fromSource.err;
    EXPECT_EQ(fromPackage.status, 0U) << fromPackage.err;
    const std::string written = Slurp(dir.File("a.csv"));
    EXPECT_EQ(written, Slurp(dir.File("b.csv")));
    // The two files were just compared byte for byte, so searching one covers both. The full-width
    // kana come out half-width, and the long mark － as a plain hyphen.
    EXPECT_EQ(ExpectedOutput(dir.File("a.csv"), Conditions("", "", "010", "")),
              "0005\tﾐﾂﾋﾞｼﾕ-ｴﾌｼﾞｴｲ\t010\tｼﾝｼﾞﾕｸ\n");
}

TEST(ImportToolOnWindows, TargetInUseOrNoPackageLosesNothing) {
    TempDir dir;
    const std::string target = dir.Write("BankData.csv", OldFile);
    {
        // A search reading the file keeps it in place.
        const DataFile reading(target);
        // The package is good, so this failure is due to the target being held open by the reader
        // above.
        const ProgramResult result = RunTool(IMPORT_TOOL, {DATA_PACKAGE, target});
        EXPECT_EQ(result.status, 1U);
        EXPECT_NE(result.err.find("を置き換えられません"), std::string::npos) << result.err;
    }
    // By now the reader is gone and the target is free, so each failure below comes from the
    // source: no bytes, plain text, or the first 100000 bytes of the real package.
    const std::pair<const char*, std::string> notPackages[] = {
        {"empty.tgz", ""},
        {"text.tgz", "not an archive"},
        {"cut.tgz", Slurp(DATA_PACKAGE).substr(0, 100000)},
    };
    for (const auto& [name, bytes] : notPackages) {
        const ProgramResult result = RunTool(IMPORT_TOOL, {dir.Write(name, bytes), target});
        EXPECT_EQ(result.status, 1U) << name;
        EXPECT_NE(result.err.find(std::string("mitsuketarou-import: ") + dir.File(name)),
                  std::string::npos)
            << result.err;
    }
    // Checked after all four failed imports, so none of them may have touched the old record.
    EXPECT_EQ(Slurp(target), OldFile);
    // Only the target and the sources are left: no temporary file.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(PathOf(dir.Path()))) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator promises no order, so the names are sorted before they are compared
    // with the list.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"BankData.csv", "cut.tgz", "empty.tgz", "text.tgz"}));
}

}  // namespace
