/*
 * Runs the built importer as a separate process on sources made in temporary folders, and judges
 * it by its exit status, its messages, the bytes of the target and what is left in the folder.
 * Status 0 means done, 1 a refused or failed import, and 2 a wrong command line. One fixture table
 * is written out in three source forms and has one expected file. Tests that must act in the
 * middle of a write fork the importer themselves and preload the library that stalls fsync.
 */
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "tests/common/RunProgram.h"
#include "tests/common/Sjis.h"
#include "tests/common/TempDir.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A current directory of one record, for the import to replace.
const std::string OldFile = "0009,OLD,001,OLD\r\n";

// Runs the importer with the default launch settings, apart from the user. Tests that need a
// deadline or another standard output fill in their own Launch and call RunProgram directly.
ProgramResult Import(const std::vector<std::string>& args, bool asNobody = false) {
    Launch launch;
    launch.asNobody = asNobody;
    return RunProgram(IMPORT_TOOL, args, launch);
}

// A small directory in the source's spelling, out of order, with every conversion the import
// makes: voiced kana, ヴ, small kana, both long-vowel marks, hiragana, full-width ASCII and space.
// The written names stay as written, 表 and 予 (trail bytes 0x5C) and full-width letters too; a
// branch without one gets an empty field.
struct FixtureBranch {
    const char* code;
    const char* kana;
    // Null stands for a source without a written name: Entry then leaves the key out, and the
    // record ends with an empty sixth field, as branch 900 of bank 0001 shows.
    const char* name;
};
struct FixtureBank {
    const char* code;
    const char* kana;
    const char* name;
    std::vector<FixtureBranch> branches;
};
// The same table feeds the three source writers, so a change here has to be carried over to
// FixtureFile and to the counts of 2 banks and 5 branches in the tests.
const FixtureBank Fixture[] = {
    {"0005",
     "ミツビシユ－エフジエイ",
     "三菱ＵＦＪ",
     {{"010", "シンジユク", "新宿"}, {"002", "ヴアイオリン　ホール", "バイオリン　ホール"}}},
    {"0001",
     "ミズホ",
     "みずほ",
     {{"101", "ＡＢＣ１２３．（）／", "表参道予備"},
      {"004", "ァィゥェォャュョッ", "霞ヶ関"},
      {"900", "しんじゅく", nullptr}}},
};
// Held as UTF-8 and passed through Sjis before it is compared. Records are ordered by bank code,
// then branch code, and end in CR LF. ミツビシユ－エフジエイ becomes ﾐﾂﾋﾞｼﾕ-ｴﾌｼﾞｴｲ: each voiced kana splits
// into a kana and a mark, and the full-width dash becomes an ASCII hyphen. Small ァ and ッ become
// large ｱ and ﾂ.
constexpr std::string_view FixtureFile =
    "0001,ﾐｽﾞﾎ,004,ｱｲｳｴｵﾔﾕﾖﾂ,みずほ,霞ヶ関\r\n"
    "0001,ﾐｽﾞﾎ,101,ABC123.()/,みずほ,表参道予備\r\n"
    "0001,ﾐｽﾞﾎ,900,ｼﾝｼﾞﾕｸ,みずほ,\r\n"
    "0005,ﾐﾂﾋﾞｼﾕ-ｴﾌｼﾞｴｲ,002,ｳﾞｱｲｵﾘﾝ ﾎ-ﾙ,三菱ＵＦＪ,バイオリン　ホール\r\n"
    "0005,ﾐﾂﾋﾞｼﾕ-ｴﾌｼﾞｴｲ,010,ｼﾝｼﾞﾕｸ,三菱ＵＦＪ,新宿\r\n";
// The report joins name and version into "zengin-code 9.9.9-ptest". The source data form has no
// such file, so its report says (版不明) instead.
constexpr std::string_view FixturePackageJson =
    R"({"name": "zengin-code", "version": "9.9.9-ptest", "license": "MIT"})";

// One bank or branch object as the sources spell it. The hira and roma values stay empty, and
// nothing in the expected records comes from them.
json Entry(const char* code, const char* kana, const char* name) {
    json entry = {{"code", code}, {"kana", kana}, {"hira", ""}, {"roma", ""}};
    if (name != nullptr) {
        entry["name"] = name;
    }
    return entry;
}

// Keyed by branch code. The same object serves as the branches member of a bank in the package and
// as the whole content of a bank's own file in the source data.
json BranchesJson(const FixtureBank& bank) {
    json branches = json::object();
    for (const auto& branch : bank.branches) {
        branches[branch.code] = Entry(branch.code, branch.kana, branch.name);
    }
    return branches;
}

// The package holds a script and not plain JSON, so the importer has to take the object out from
// between the assignment and the closing semicolon.
std::string ZenginDataJs() {
    json data = json::object();
    for (const auto& bank : Fixture) {
        data[bank.code] = Entry(bank.code, bank.kana, bank.name);
        data[bank.code]["branches"] = BranchesJson(bank);
    }
    return "module.exports = " + data.dump(2) + ";\n";
}

// The package as npm unpacks it.
std::string WritePackageFolder(const TempDir& dir) {
    fs::create_directories(dir.File("package/lib"));
    dir.Write("package/package.json", FixturePackageJson);
    dir.Write("package/lib/zengin-data.js", ZenginDataJs());
    return dir.File("package");
}

// A gzip-compressed tar of files (name inside the archive, bytes) at path, as npm pack writes it.
std::string WriteArchive(const std::string& path,
                         const std::vector<std::pair<std::string, std::string>>& files) {
    archive* writer = archive_write_new();
    // libarchive wants the filter and the format chosen before the output is opened.
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_pax_restricted(writer);
    EXPECT_EQ(archive_write_open_filename(writer, path.c_str()), ARCHIVE_OK);
    // The files come as a list and not as a map, so one name can be written twice; the case of a
    // repeated member depends on that.
    for (const auto& [name, bytes] : files) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        // A tar header carries the size ahead of the data, so it has to be set before the header
        // is written.
        archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_write_header(writer, entry);
        archive_write_data(writer, bytes.data(), bytes.size());
        archive_entry_free(entry);
    }
    // Closing writes the end of the tar and finishes the gzip stream. The path is returned only
    // afterwards, so a caller gets a complete archive.
    archive_write_close(writer);
    archive_write_free(writer);
    return path;
}

// The package as npm pack leaves it: a gzip-compressed tar with everything under package/.
std::string WritePackageArchive(const TempDir& dir) {
    // The script lib/zengin-code.js is there as a second file in the same folder; the importer
    // must pick zengin-data.js by its name and not the first script it meets.
    return WriteArchive(
        dir.File("zengin-code-9.9.9-ptest.tgz"),
        {{"package/package.json", std::string(FixturePackageJson)},
         {"package/lib/zengin-code.js", "module.exports = require('./zengin-data');\n"},
         {"package/lib/zengin-data.js", ZenginDataJs()}});
}

// The zengin-code source data: data/banks.json and one data/branches/NNNN.json per bank.
std::string WriteSourceData(const TempDir& dir) {
    fs::create_directories(dir.File("source-data/data/branches"));
    json banks = json::object();
    for (const auto& bank : Fixture) {
        // Unlike the package form, the bank entry has no branches member here. The importer has to
        // join each bank to its branch file by code: bank 0005 belongs to data/branches/0005.json.
        banks[bank.code] = Entry(bank.code, bank.kana, bank.name);
        dir.Write(std::string("source-data/data/branches/") + bank.code + ".json",
                  BranchesJson(bank).dump());
    }
    dir.Write("source-data/data/banks.json", banks.dump());
    return dir.File("source-data");
}

// Lists hidden names too, so a temporary file such as .BankData.csv.* left behind makes an exact
// comparison fail. The iterator gives no fixed order, hence the sort.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ImportTool, EveryInputFormGivesTheSameFile) {
    struct Form {
        const char* name;
        // A plain function pointer, so each form is built afresh in the temporary folder of its
        // own round.
        std::string (*write)(const TempDir&);
        const char* version;
    };
    const Form forms[] = {
        {"npm pack archive", WritePackageArchive, "zengin-code 9.9.9-ptest"},
        {"unpacked package", WritePackageFolder, "zengin-code 9.9.9-ptest"},
        {"source data", WriteSourceData, "(版不明)"},
    };
    for (const auto& form : forms) {
        TempDir dir;
        const std::string source = form.write(dir);
        const std::string target = dir.File("BankData.csv");
        const ProgramResult result = Import({source, target});
        EXPECT_EQ(result.status, 0) << form.name << ": " << result.err;
        EXPECT_EQ(Slurp(target), Sjis(FixtureFile)) << form.name;
        EXPECT_NE(result.out.find(form.version), std::string::npos) << form.name << result.out;
        // Counted from the fixture: banks 0001 and 0005, with three and two branches.
        EXPECT_NE(result.out.find("銀行 2 件、支店 5 件"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find(target), std::string::npos) << result.out;
    }
}

// The target is named through a symbolic link. The file behind the link has to be replaced,
// because a rename onto the link itself would turn the link into a regular file and leave the old
// directory unchanged. Mode 0640 is set so that a new file with the common 0644 would be noticed.
TEST(ImportTool, ReplacesTheTargetKeepingItsModeAndLinks) {
    TempDir dir;
    const std::string source = WritePackageFolder(dir);
    const std::string target = dir.Write("BankData.csv", OldFile);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    fs::create_symlink(target, dir.File("link.csv"));

    const ProgramResult result = Import({source, dir.File("link.csv")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Slurp(target), Sjis(FixtureFile));
    EXPECT_TRUE(fs::is_symlink(dir.File("link.csv")));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission bits with setuid, setgid and
    // sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // No temporary file is left beside it.
    EXPECT_EQ(FolderEntries(dir.Path()),
              (std::vector<std::string>{"BankData.csv", "link.csv", "package"}));
}

TEST(ImportTool, RefusesToReplaceWhatIsNotAFile) {
    TempDir dir;
    const std::string source = WritePackageFolder(dir);
    const std::string pipe = dir.File("BankData.csv");
    // A plain open of a FIFO for reading waits until a writer comes, and a rename would put a
    // regular file in its place. The importer must therefore look at the kind of file first.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    const ProgramResult result = Import({source, pipe});
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_NE(result.err.find(pipe + " はふつうのファイルではありません"), std::string::npos)
        << result.err;
    struct stat st {};
    // lstat after the run shows that the FIFO itself is still there.
    ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"BankData.csv", "package"}));
}

TEST(ImportTool, DryRunWritesNothing) {
    TempDir dir;
    const std::string source = WritePackageArchive(dir);
    const std::string target = dir.File("BankData.csv");
    // The option is given once before and once after the paths, since its place must not matter.
    // The first run has no target and must not create one; the second has one and must not touch
    // it.
    const ProgramResult fresh = Import({"--dry-run", source, target});
    EXPECT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_FALSE(fs::exists(target));
    EXPECT_NE(fresh.out.find("銀行 2 件、支店 5 件"), std::string::npos) << fresh.out;

    dir.Write("BankData.csv", OldFile);
    EXPECT_EQ(Import({source, target, "--dry-run"}).status, 0);
    EXPECT_EQ(Slurp(target), OldFile);
}

TEST(ImportTool, WithoutTargetWritesBesideItself) {
    TempDir dir;
    const std::string source = WritePackageFolder(dir);
    const std::string copy = dir.File("mitsuketarou-import");
    // The default target lies in the folder of the running program, so a copy is run; the built
    // tool would write into the build folder. copy_file also copies the permissions, which keeps
    // the copy executable.
    fs::copy_file(IMPORT_TOOL, copy);
    const ProgramResult result = RunProgram(copy, {source});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Slurp(dir.File("BankData.csv")), Sjis(FixtureFile));
}

// Every bad record stops the import before anything is written, naming where and what.
TEST(ImportTool, RefusalsLeaveTheTargetAlone) {
    // Each of the messages has to occur in the error output, as one record can break more than one
    // rule.
    struct Refusal {
        const char* name;
        std::string_view banks;  // the JSON object behind module.exports
        std::vector<std::string_view> messages;
    };
    // The sources are raw text because a json object cannot hold a key twice, which some rows
    // need. The code given as the number 1 under the key "001" brings two messages: 1 does not
    // have three digits, and it differs from its key. A repeated code is refused both under the
    // same key and under two different keys.
    const Refusal refusals[] = {
        {"three-digit bank code",
         R"({"001": {"code": "001", "kana": "ミズホ", "branches": {}}})",
         {"銀行 001: 銀行コードが 4 桁の数字ではありません"}},
        {"letter in a branch code",
         R"({"0001": {"code": "0001", "kana": "ミズホ",
             "branches": {"0A1": {"code": "0A1", "kana": "ホンテン"}}}})",
         {"銀行 0001 支店 0A1: 支店コードが 3 桁の数字ではありません"}},
        {"branch code as a number",
         R"({"0001": {"code": "0001", "kana": "ミズホ",
             "branches": {"001": {"code": 1, "kana": "ホンテン"}}}})",
         {"銀行 0001 支店 1: 支店コードが 3 桁", "キー \"001\" とコード \"1\" が違います"}},
        {"kana with no half-width form",
         R"({"0001": {"code": "0001", "kana": "ミズホ",
             "branches": {"001": {"code": "001", "kana": "ケヶ"}}}})",
         {"銀行 0001 支店 001: 支店の名前に半角にできない文字 \"ヶ\" (U+30F6)"}},
        {"kanji in a bank name",
         R"({"0001": {"code": "0001", "kana": "み本", "branches": {}}})",
         {"銀行 0001: 銀行の名前に半角にできない文字 \"本\" (U+672C)"}},
        {"control character",
         R"({"0001": {"code": "0001", "kana": "ミズホ",
             "branches": {"001": {"code": "001", "kana": "ホン\tテン"}}}})",
         {"銀行 0001 支店 001: 支店の名前に半角にできない文字 (U+0009)"}},
        {"full-width comma",
         R"({"0001": {"code": "0001", "kana": "ミズホ",
             "branches": {"001": {"code": "001", "kana": "ホン，テン"}}}})",
         {"銀行 0001 支店 001: 支店の名前にコンマがあります"}},
        {"ASCII comma",
         R"({"0001": {"code": "0001", "kana": "ミズ,ホ", "branches": {}}})",
         {"銀行 0001: 銀行の名前にコンマがあります"}},
        {"empty name",
         R"({"0001": {"code": "0001", "kana": "ミズホ",
             "branches": {"001": {"code": "001", "kana": ""}}}})",
         {"銀行 0001 支店 001: 支店の名前が空です"}},
        {"no kana",
         R"({"0001": {"code": "0001", "branches": {}}})",
         {"銀行 0001: カナ (kana) がありません"}},
        {"branch key twice",
         R"({"0001": {"code": "0001", "kana": "ミズホ", "branches": {
             "001": {"code": "001", "kana": "ホンテン"},
             "001": {"code": "001", "kana": "シテン"}}}})",
         {"銀行 0001 支店 001: 支店コードが二度あります"}},
        {"branch code twice under two keys",
         R"({"0001": {"code": "0001", "kana": "ミズホ", "branches": {
             "001": {"code": "001", "kana": "ホンテン"},
             "002": {"code": "001", "kana": "シテン"}}}})",
         {"銀行 0001 支店 001: 支店コードが二度あります"}},
        {"kana twice in one bank",
         R"({"0001": {"code": "0001", "kana": "ミズホ", "kana": "ミツイ", "branches": {}}})",
         {"キー \"0001 / kana\" が二度あります"}},
        {"comma in a written name",
         R"({"0001": {"code": "0001", "kana": "ミズホ", "name": "みず,ほ", "branches": {}}})",
         {"銀行 0001: 銀行の漢字名にコンマがあります"}},
        {"line end in a written name",
         R"({"0001": {"code": "0001", "kana": "ミズホ",
             "branches": {"001": {"code": "001", "kana": "ホンテン", "name": "本\r\n店"}}}})",
         {"銀行 0001 支店 001: 支店の漢字名に制御文字 (U+000D) があります"}},
        {"written name CP932 cannot hold",
         R"({"0001": {"code": "0001", "kana": "ミズホ",
             "branches": {"001": {"code": "001", "kana": "ヨシノ", "name": "𠮷野"}}}})",
         {"銀行 0001 支店 001: 支店の漢字名に CP932 にない文字 \"𠮷\" (U+20BB7) があります"}},
        {"not JSON", "{\"0001\": ", {"JSON として読めません"}},
    };
    for (const auto& refusal : refusals) {
        TempDir dir;
        fs::create_directories(dir.File("package/lib"));
        dir.Write("package/lib/zengin-data.js",
                  "module.exports = " + std::string(refusal.banks) + ";\n");
        // The target gets a folder of its own, so the listing below can be compared with a single
        // name without the package in between.
        fs::create_directory(dir.File("target"));
        const std::string target = dir.Write("target/BankData.csv", OldFile);
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

        const ProgramResult result = Import({dir.File("package"), target});
        EXPECT_EQ(result.status, 1) << refusal.name;
        for (const auto& message : refusal.messages) {
            EXPECT_NE(result.err.find(message), std::string::npos)
                << refusal.name << ": " << result.err;
        }
        EXPECT_EQ(Slurp(target), OldFile) << refusal.name;
        EXPECT_EQ(FolderEntries(dir.File("target")), std::vector<std::string>{"BankData.csv"});
        // A refused record stops the run before the report, so standard output stays empty. A
        // refused shrink differs: there the report is printed first.
        EXPECT_EQ(result.out, "") << refusal.name;
    }
}

TEST(ImportTool, UnwritableFolderSaysWhatToDoAndLosesNothing) {
    TempDir dir;
    // The importer may run as another user here, who has to pass through this folder to reach the
    // source and the target.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string source = WritePackageFolder(dir);
    fs::create_directory(dir.File("installed"));
    const std::string target = dir.Write("installed/BankData.csv", OldFile);
    const bool asNobody = ::geteuid() == 0;  // root writes anywhere, so try as an ordinary user
    // Set only after the old file has been written, since from here on an ordinary user can read
    // and enter the folder but create nothing in it. Replacing needs a new file beside the target,
    // so the mode of the target itself does not help.
    ASSERT_EQ(::chmod(dir.File("installed").c_str(), 0555), 0);

    const ProgramResult result = Import({source, target}, asNobody);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find(dir.File("installed") + " にファイルを書き込めません"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("sudo"), std::string::npos) << result.err;
    EXPECT_EQ(Slurp(target), OldFile);
    EXPECT_EQ(FolderEntries(dir.File("installed")), std::vector<std::string>{"BankData.csv"});
}

TEST(ImportTool, UsageErrors) {
    // No operand, an unknown option, too many operands and empty names are mistakes in the command
    // line itself and give status 2 with the usage text. DATA_PACKAGE is a valid source, so in
    // that row only the empty target can be the reason.
    const std::vector<std::string> cases[] = {{},
                                              {"--frobnicate", "x"},
                                              {"a", "b", "c"},
                                              {"", "x"},
                                              {DATA_PACKAGE, ""},
                                              {"--fetch", "a", "b"},
                                              {"--fetch", ""}};
    for (const auto& args : cases) {
        const ProgramResult result = Import(args);
        EXPECT_EQ(result.status, 2) << (args.empty() ? "" : args[0]) << result.err;
        EXPECT_NE(result.err.find("使い方: mitsuketarou-import"), std::string::npos);
    }
    TempDir dir;
    // The command line is well formed here, so the missing source gives status 1 and not 2.
    const ProgramResult missing = Import({dir.File("nothing.tgz"), dir.File("BankData.csv")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("nothing.tgz がありません"), std::string::npos) << missing.err;
    // A source the file system cannot look into (a link that points at itself) ends with the
    // system's reason, not an abort.
    fs::create_directories(dir.File("looping/lib"));
    // A relative link is resolved from its own folder, so this one leads back to itself and
    // following it fails with an error from the system. An uncaught filesystem exception would end
    // the importer by abort instead of status 1.
    fs::create_symlink("zengin-data.js", dir.File("looping/lib/zengin-data.js"));
    const ProgramResult looping = Import({dir.File("looping"), dir.File("BankData.csv")});
    EXPECT_EQ(looping.status, 1) << looping.err;
    EXPECT_NE(looping.err.find("mitsuketarou-import: "), std::string::npos) << looping.err;
    EXPECT_NE(looping.err.find("looping/lib/zengin-data.js"), std::string::npos) << looping.err;
    EXPECT_FALSE(fs::exists(dir.File("BankData.csv")));
    // Files that are not a package, among them the text files of the package itself.
    const std::pair<const char*, std::string> notPackages[] = {
        {"x.tgz", "not an archive"},
        {"banks.json", R"({"0001": {"code": "0001", "kana": "ミズホ"}})"},
        {"zengin-data.js", ZenginDataJs()},
    };
    // The last two rows hold real package content, but as single files; the importer takes an
    // archive or a folder, and its message names the archive pattern to look for.
    for (const auto& [name, bytes] : notPackages) {
        const ProgramResult notPackage = Import({dir.Write(name, bytes), dir.File("BankData.csv")});
        EXPECT_EQ(notPackage.status, 1) << name;
        EXPECT_NE(notPackage.err.find(std::string(name) + " をパッケージとして開けません"),
                  std::string::npos)
            << notPackage.err;
        EXPECT_NE(notPackage.err.find("zengin-code-*.tgz"), std::string::npos) << notPackage.err;
        EXPECT_FALSE(fs::exists(dir.File("BankData.csv")));
    }
}

// The current directory of the hostile-source tests: a file a bad import must leave as it is.
const std::string CurrentFile = Sjis(FixtureFile);

// A package folder whose lib/zengin-data.js holds script.
std::string WriteScriptPackage(const TempDir& dir, std::string_view script) {
    // No package.json is written, so these sources carry no version.
    fs::create_directories(dir.File("package/lib"));
    dir.Write("package/lib/zengin-data.js", script);
    return dir.File("package");
}

// Builds the long inputs of the cases below; the space is reserved once, so the text does not move
// while it grows.
std::string Repeated(std::string_view text, std::size_t times) {
    std::string all;
    all.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

// Sources that would have lost the directory, crashed the importer or taken all its memory: each
// ends with status 1 and its message, and the current file stays byte for byte, alone in its
// folder.
TEST(ImportTool, HostileSourcesLeaveTheDirectoryAsItWas) {
    struct Hostile {
        const char* name;
        // Lambdas without captures convert to this pointer, so a case can use nothing but the
        // folder it is handed.
        std::string (*write)(const TempDir&);
        std::string_view message;
    };
    const Hostile cases[] = {
        {"no bank",
         [](const TempDir& dir) { return WriteScriptPackage(dir, "module.exports = {};"); },
         "読み込み元に銀行が 1 件もありません"},
        {"no branch",
         [](const TempDir& dir) {
             // The bank itself is well formed and its branch list is present but empty. What stops
             // the import is the total of zero branches, which would give a directory without
             // records.
             return WriteScriptPackage(
                 dir, R"(module.exports = {"0001": {"kana": "ミズホ", "branches": {}}};)");
         },
         "読み込み元に支店が 1 件もありません"},
        {"a bank without its branch list",
         [](const TempDir& dir) {
             // Bank 0001 is complete, so the import would have a record to write. As records exist
             // per branch, bank 0002 would drop out unnoticed if a missing list counted as an
             // empty one.
             return WriteScriptPackage(dir, R"(module.exports = {
                 "0001": {"kana": "ミズホ", "branches": {"001": {"kana": "ホンテン"}}},
                 "0002": {"kana": "ミツイ"}};)");
         },
         "銀行 0002: 支店の一覧 (branches) がありません"},
        {"branch lists renamed",
         [](const TempDir& dir) {
             // The branches are there under another key. Reading this as a bank without branches
             // would hide that the source has changed its layout.
             return WriteScriptPackage(
                 dir, R"(module.exports = {"0001": {"kana": "ミズホ", "branch_list": {
                     "001": {"kana": "ホンテン"}}}};)");
         },
         "銀行 0001: 支店の一覧 (branches) がありません"},
        {"source data without branches/",
         [](const TempDir& dir) {
             // Starts from a complete source and takes away just the branch files, so banks.json
             // still names banks whose files are gone.
             const std::string folder = WriteSourceData(dir);
             fs::remove_all(folder + "/data/branches");
             return folder;
         },
         "branches/0001.json がありません"},
        {"a code nested 70,000 deep",
         [](const TempDir& dir) {
             // The brackets are balanced, so the text is well-formed JSON and only its depth can
             // be the reason. Code that calls itself for each level could use up the stack on such
             // input.
             return WriteScriptPackage(
                 dir, "module.exports = {\"0001\": {\"code\": " + Repeated("[", 70000) +
                          Repeated("]", 70000) + "}};");
         },
         "JSON の入れ子が深すぎます (32 段まで)"},
        // With the whole text parsed into a tree first, 200,000 empty entries took 32 s.
        {"200,000 empty entries",
         [](const TempDir& dir) {
             // 199,999 entries with a comma and one without make 200,000. The message counts
             // 400,000, two for each entry.
             return WriteScriptPackage(dir,
                                       "module.exports = [" + Repeated("{},", 199999) + "{}];");
         },
         "取り込めない記録があります (400000 件)"},
        {"a package member past 64 MiB",
         [](const TempDir& dir) {
             // The padding is 64 × 1,048,576 = 67,108,864 spaces; the 18 characters before it and
             // the 2 after it give the 67,108,884 bytes in the message. Spaces compress well, so
             // the archive stays small and the limit has to apply to the unpacked size.
             return WriteArchive(dir.File("bomb.tgz"),
                                 {{"package/package.json", std::string(FixturePackageJson)},
                                  {"package/lib/zengin-data.js",
                                   "module.exports = {" + std::string(64 << 20, ' ') + "};"}});
         },
         "bomb.tgz:package/lib/zengin-data.js が大きすぎます (67,108,884 バイト、上限 64 MiB)"},
        {"a source file past 64 MiB",
         [](const TempDir& dir) {
             const std::string folder = WriteScriptPackage(dir, "module.exports = {");
             // One byte past the limit, 67,108,864 + 1 = 67,108,865, so the case also pins where
             // the limit lies. Growing the file this way fills it with zero bytes without writing
             // them out one by one.
             fs::resize_file(folder + "/lib/zengin-data.js", (64 << 20) + 1);
             return folder;
         },
         "lib/zengin-data.js が大きすぎます (67,108,865 バイト、上限 64 MiB)"},
        {"a truncated download",
         [](const TempDir& dir) {
             // Half of the real package still begins as a gzip file, so the message has to say
             // that the data ends early and not that the file is no package.
             const std::string whole = Slurp(DATA_PACKAGE);
             return dir.Write("cut.tgz", whole.substr(0, whole.size() / 2));
         },
         "cut.tgz を読めません: 途中で終わっています"},
        {"a member twice",
         [](const TempDir& dir) {
             // Both members have the same content and are refused all the same; with different
             // content the result would depend on which one was taken.
             return WriteArchive(dir.File("twice.tgz"),
                                 {{"package/lib/zengin-data.js", ZenginDataJs()},
                                  {"package/lib/zengin-data.js", ZenginDataJs()}});
         },
         "twice.tgz には lib/zengin-data.js が二つあります"},
        {"a FIFO",
         [](const TempDir& dir) {
             const std::string fifo = dir.File("fifo.tgz");
             // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
             // function that returns a string.
             EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             return fifo;
         },
         "fifo.tgz はふつうのファイルでもフォルダーでもありません"},
    };
    for (const auto& hostile : cases) {
        TempDir dir;
        const std::string source = hostile.write(dir);
        fs::create_directory(dir.File("target"));
        const std::string target = dir.Write("target/BankData.csv", CurrentFile);
        Launch launch;
        // Several of these sources could keep an importer busy or waiting, such as the FIFO or the
        // 200,000 entries, so the run gets a limit of its own.
        launch.deadline = std::chrono::seconds(30);
        const ProgramResult result = RunProgram(IMPORT_TOOL, {source, target}, launch);
        EXPECT_EQ(result.status, 1) << hostile.name << ": " << result.err;
        EXPECT_NE(result.err.find(hostile.message), std::string::npos)
            << hostile.name << ": " << result.err;
        // Compared inside EXPECT_TRUE so that a failure does not print both files.
        EXPECT_TRUE(Slurp(target) == CurrentFile) << hostile.name;
        EXPECT_EQ(FolderEntries(dir.File("target")), std::vector<std::string>{"BankData.csv"})
            << hostile.name;
    }
}

// A source of count branches of one bank, codes 001 up.
std::string WriteBranches(const TempDir& dir, int count) {
    // Every branch gets the same names and differs only in its code, so two sources of different
    // counts share their first records exactly. Going from 10 to 8 then removes just 009 and 010
    // and renames nothing.
    json branches = json::object();
    for (int i = 1; i <= count; ++i) {
        char code[16];
        // At least three digits with leading zeros, so counts up to 999 give valid branch codes.
        std::snprintf(code, sizeof code, "%03d", i);
        branches[code] = Entry(code, "ホンテン", "本店");
    }
    json data = {{"0001", Entry("0001", "ミズホ", "みずほ")}};
    data["0001"]["branches"] = branches;
    // The count is part of the folder name, so the source of the current file and that of the next
    // can lie in one temporary folder.
    const std::string folder = "package-" + std::to_string(count);
    fs::create_directories(dir.File(folder + "/lib"));
    dir.Write(folder + "/lib/zengin-data.js", "module.exports = " + data.dump() + ";");
    return dir.File(folder);
}

// A new directory with fewer than 90 % of the current file's records replaces it only with
// --allow-shrink; the report, with what would go, comes first either way.
TEST(ImportTool, AShrinkNeedsTheOperatorsWord) {
    struct Shrink {
        int current;  // branches in the current file; 0: no file
        int next;
        std::vector<std::string> options;
        int status;
        bool replaced;
    };
    // Nine of ten is exactly 90 % and passes, while eight of ten needs the option. A dry run gives
    // the same status as the real run would: 1 without --allow-shrink and 0 with it, but the file
    // stays. With no current file there is nothing to compare with.
    const Shrink cases[] = {
        {0, 1, {}, 0, true},
        {10, 9, {}, 0, true},
        {10, 8, {}, 1, false},
        {10, 8, {"--dry-run"}, 1, false},
        {10, 8, {"--allow-shrink"}, 0, true},
        {10, 8, {"--allow-shrink", "--dry-run"}, 0, false},
    };
    for (const auto& shrink : cases) {
        const std::string name = std::to_string(shrink.current) + " to " +
                                 std::to_string(shrink.next) + " " +
                                 (shrink.options.empty() ? "" : shrink.options[0]);
        TempDir dir;
        const std::string target = dir.File("BankData.csv");
        if (shrink.current > 0) {
            // The current file is made by the importer itself, so it has the exact form that the
            // next import reads back.
            ASSERT_EQ(Import({WriteBranches(dir, shrink.current), target}).status, 0);
        }
        const std::string before = Slurp(target);
        std::vector<std::string> args = shrink.options;
        args.push_back(WriteBranches(dir, shrink.next));
        args.push_back(target);
        const ProgramResult result = Import(args);
        EXPECT_EQ(result.status, shrink.status) << name << ": " << result.err;
        EXPECT_EQ(Slurp(target) != before, shrink.replaced) << name;
        // The rows with status 1 all go from 10 records to 8, so the numbers in the message can be
        // fixed.
        if (shrink.status == 1) {
            EXPECT_NE(result.err.find("新しい記録 (8 件) が、いまの TARGET の記録 (10 件) の "
                                      "90 % に足りません"),
                      std::string::npos)
                << result.err;
            EXPECT_NE(result.err.find("--allow-shrink を付けて実行してください"), std::string::npos)
                << result.err;
        }
        // Holds for the refused rows and the accepted ones alike: the operator sees which records
        // would go before deciding on --allow-shrink.
        if (shrink.current == 10 && shrink.next == 8) {
            EXPECT_NE(result.out.find("記録 10 件 → 8 件、追加 0 件、削除 2 件、名前の変更 0 件\n"
                                      "  削除 2 件:\n"
                                      "    0001 009 ﾐｽﾞﾎ ﾎﾝﾃﾝ みずほ 本店\n"
                                      "    0001 010 ﾐｽﾞﾎ ﾎﾝﾃﾝ みずほ 本店\n"),
                      std::string::npos)
                << name << ": " << result.out;
        }
        // The package folders lie here too, so instead of an exact list only names with a leading
        // dot, as the temporary file has, are ruled out.
        for (const std::string& entry : FolderEntries(dir.Path())) {
            EXPECT_NE(entry[0], '.') << name << ": " << entry << " was left";
        }
    }
}

// The report lists the records a new directory adds, removes and renames against the current
// file, matched by their codes; written names count only where both files have them, and
// nothing after a Ctrl-Z is a record.
TEST(ImportTool, ReportsWhatChangesRecordByRecord) {
    TempDir dir;
    const std::string source = WritePackageFolder(dir);
    // Four records count: the empty line is skipped and the one after Ctrl-Z is not read. Against
    // the five new ones, 900 and 002 are added, 555 is removed and 101 changes its kana, so 4 − 1
    // + 2 = 5. Record 010 has no written names here and therefore counts as unchanged. "\x1A" is a
    // literal of its own because a hexadecimal escape would otherwise take in the digits 0009 that
    // follow.
    const std::string target =
        dir.Write("BankData.csv", Sjis("0005,ﾐﾂﾋﾞｼﾕ-ｴﾌｼﾞｴｲ,010,ｼﾝｼﾞﾕｸ\r\n"
                                       "0001,ﾐｽﾞﾎ,101,ABC,みずほ,表参道予備\r\n"
                                       "0001,ﾐｽﾞﾎ,004,ｱｲｳｴｵﾔﾕﾖﾂ,みずほ,霞ヶ関\r\n"
                                       "\r\n"
                                       "0001,ﾐｽﾞﾎ,555,ｷｴﾀ\r\n"
                                       "\x1A"
                                       "0009,ｱ,001,ｲ\r\n"));
    const ProgramResult result = Import({source, target});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(
        result.out.find("いまの TARGET との違い: 記録 4 件 → 5 件、追加 2 件、削除 1 件、"
                        "名前の変更 1 件\n"
                        "  追加 2 件:\n"
                        "    0001 900 ﾐｽﾞﾎ ｼﾝｼﾞﾕｸ みずほ\n"
                        "    0005 002 ﾐﾂﾋﾞｼﾕ-ｴﾌｼﾞｴｲ ｳﾞｱｲｵﾘﾝ ﾎ-ﾙ 三菱ＵＦＪ バイオリン　ホール\n"
                        "  削除 1 件:\n"
                        "    0001 555 ﾐｽﾞﾎ ｷｴﾀ\n"
                        "  名前の変更 1 件:\n"
                        "    0001 101: ﾐｽﾞﾎ ABC みずほ 表参道予備 → ﾐｽﾞﾎ ABC123.()/ みずほ "
                        "表参道予備\n"),
        std::string::npos)
        << result.out;

    // Past twenty of a kind, the first twenty by code and a count of the rest.
    TempDir many;
    const std::string manyTarget = many.File("BankData.csv");
    // Twenty branches first and forty-five next, so codes 021 to 045 are new, 25 in all.
    ASSERT_EQ(Import({WriteBranches(many, 20), manyTarget}).status, 0);
    const ProgramResult more = Import({WriteBranches(many, 45), manyTarget});
    EXPECT_EQ(more.status, 0) << more.err;
    std::string added = "  追加 25 件:\n";
    // The list shows 021 to 040; the five codes from 041 on appear only in the count. These
    // numbers have two digits, so the one zero in the text completes the code.
    for (int i = 21; i <= 40; ++i) {
        added += "    0001 0" + std::to_string(i) + " ﾐｽﾞﾎ ﾎﾝﾃﾝ みずほ 本店\n";
    }
    added += "    ほか 5 件\n";
    EXPECT_NE(more.out.find("記録 20 件 → 45 件、追加 25 件、削除 0 件、名前の変更 0 件\n" + added),
              std::string::npos)
        << more.out;
    // Importing the same source again still succeeds in reporting the totals, with one phrase in
    // place of three zero counts.
    const ProgramResult same = Import({WriteBranches(many, 45), manyTarget});
    EXPECT_NE(same.out.find("記録 45 件 → 45 件、変わった記録はありません\n"), std::string::npos)
        << same.out;
}

// What the package says of itself is one line of the report, whatever it holds.
TEST(ImportTool, PackageVersionStaysOnOneLine) {
    TempDir dir;
    const std::string source = WritePackageFolder(dir);
    // The raw literal leaves the escapes to the JSON parser, which turns them into a real line
    // feed and a real escape character. Printed as they are, the first would start a line that
    // looks like part of the report, and the second would begin a terminal command.
    dir.Write("package/package.json",
              R"({"name": "zengin-code", "version": "1.0\nfake: line\u001b[2J"})");
    const ProgramResult result = Import({"--dry-run", source, dir.File("BankData.csv")});
    EXPECT_EQ(result.status, 0) << result.err;
    // A search from the end that may start no later than position 0 tests whether the output
    // begins with this text. Each control character has become U+FFFD, and the ordinary characters
    // after it stay.
    EXPECT_EQ(result.out.rfind("読み込み元: zengin-code 1.0\uFFFDfake: line\uFFFD[2J (", 0), 0u)
        << result.out;
    EXPECT_EQ(result.out.find("\nfake"), std::string::npos) << result.out;
}

// A report that cannot be written fails the run: a dry run is nothing but its report, and a real
// one writes nothing it has not reported.
TEST(ImportTool, AReportThatCannotBeWrittenFails) {
    const std::vector<std::string> options[] = {{"--dry-run"}, {}};
    for (const auto& option : options) {
        TempDir dir;
        std::vector<std::string> args = option;
        args.push_back(WritePackageFolder(dir));
        args.push_back(dir.Write("BankData.csv", OldFile));
        Launch launch;
        // Every write to /dev/full fails with the error "No space left on device". Output is
        // usually buffered, so the importer has to flush the report and check the result before it
        // replaces the target, or the real run would change the file first.
        launch.stdoutPath = "/dev/full";
        const ProgramResult result = RunProgram(IMPORT_TOOL, args, launch);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_NE(result.err.find("報告を標準出力に書けません (No space left on device)"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(Slurp(dir.File("BankData.csv")), OldFile);
    }
}

// A target's name may be as long as the system allows, and a link names the file to write,
// whether that file exists yet or not; the link stays.
TEST(ImportTool, LongNamesAndLinksNameTheFileWritten) {
    TempDir dir;
    const std::string source = WritePackageFolder(dir);
    fs::create_directory(dir.File("data"));
    // 251 + 4 = 255 bytes, the longest file name common Linux file systems take. A temporary name
    // built from the full target name plus a suffix would be too long here.
    const std::string longest = std::string(251, 'b') + ".csv";
    // The link text is relative to the folder of the link, not to the working directory of the
    // importer. Its file does not exist yet, so the importer has to resolve the link without
    // relying on the file behind it.
    fs::create_symlink("data/linked.csv", dir.File("dangling.csv"));
    const std::pair<std::string, std::string> cases[] = {
        {dir.File("data/" + longest), dir.File("data/" + longest)},
        {dir.File("dangling.csv"), dir.File("data/linked.csv")},
    };
    for (const auto& [target, written] : cases) {
        const ProgramResult result = Import({source, target});
        EXPECT_EQ(result.status, 0) << target << ": " << result.err;
        EXPECT_EQ(Slurp(written), Sjis(FixtureFile)) << target;
    }
    EXPECT_TRUE(fs::is_symlink(dir.File("dangling.csv")));
    // Just the two written files: no temporary file remains, not even for the longest name.
    EXPECT_EQ(FolderEntries(dir.File("data")), (std::vector<std::string>{longest, "linked.csv"}));
    // A link into a folder that does not exist says so.
    fs::create_symlink("missing/linked.csv", dir.File("nowhere.csv"));
    // The message must name the missing folder behind the link; the folder that holds the link
    // does exist.
    const ProgramResult nowhere = Import({source, dir.File("nowhere.csv")});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_NE(nowhere.err.find("フォルダー " + dir.File("missing") + " がありません"),
              std::string::npos)
        << nowhere.err;
    EXPECT_TRUE(fs::is_symlink(dir.File("nowhere.csv")));
}

// A signal that ends the import while it writes takes the temporary file with it. The preloaded
// library holds the import in its fsync, with the new file complete beside the target.
TEST(ImportTool, ASignalDuringTheWriteLeavesNothingBehind) {
    // Termination, the interrupt key and a lost terminal each get a round with a fresh folder.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        TempDir dir;
        const std::string source = WritePackageFolder(dir);
        fs::create_directory(dir.File("target"));
        const std::string target = dir.Write("target/BankData.csv", CurrentFile);
        // The importer is forked by hand because the test has to act while it runs. The
        // environment is changed in the child only, so later tests start the importer without the
        // stall. If execl fails, _exit ends the child at once without running the test program's
        // exit handlers.
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            ::setenv("LD_PRELOAD", STALL_LIBRARY, 1);
            ::setenv("MITSUKETAROU_STALL_FSYNC", "1", 1);
            // The sanitizer build wants its runtime first; the preloaded library only wraps fsync.
            ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=1:abort_on_error=1", 1);
            ::execl(IMPORT_TOOL, IMPORT_TOOL, source.c_str(), target.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(pid, 0);
        // The stall lasts a minute and this wait at most 30 seconds, so the signal comes while the
        // import is still held.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool writing = false;
        while (!writing && std::chrono::steady_clock::now() < deadline) {
            for (const std::string& entry : FolderEntries(dir.File("target"))) {
                // The temporary file lies in the folder of the target under a hidden name that
                // begins with the target's name. Seeing it is the sign that the write has begun.
                writing = writing || entry.starts_with(".BankData.csv.");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(writing) << "no temporary file appeared";
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The process must end by the signal itself and not by an exit status, so a shell or
        // service that started it sees the real cause. Cleaning up must therefore be followed by
        // the signal's default action.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << ": " << status;
        EXPECT_TRUE(Slurp(target) == CurrentFile) << signal;
        EXPECT_EQ(FolderEntries(dir.File("target")), std::vector<std::string>{"BankData.csv"})
            << signal;
    }
}

// The shipped directory is the importer's output for the package kept beside it, byte for byte.
// --version answers alone, before any source is looked at; after "--" it is a file name.
TEST(ImportTool, VersionNamesTheProgram) {
    // The output is compared whole, so nothing may be printed besides the name and version.
    const ProgramResult version = Import({"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, "mitsuketarou-import " PROJECT_VERSION "\n");
    TempDir dir;
    // After "--" the word is taken as the source, and as no file has that name the run ends with
    // 1, neither printing the version nor showing the usage.
    const ProgramResult named = Import({"--", "--version", dir.File("BankData.csv")});
    EXPECT_EQ(named.status, 1);
    EXPECT_NE(named.err.find("--version がありません"), std::string::npos) << named.err;
}

// Runs the real package through the whole conversion, so a changed rule that touches any shipped
// record shows up here. The package and the shipped file have to be updated together.
TEST(ImportTool, ReproducesTheShippedDirectory) {
    TempDir dir;
    const std::string target = dir.File("BankData.csv");
    const ProgramResult result = Import({DATA_PACKAGE, target});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string made = Slurp(target);
    const std::string shipped = Slurp(SHIPPED_SOURCE);
    // Sizes first, as two numbers say more in a failure than the two large files would; the
    // content is then compared without printing it.
    ASSERT_EQ(made.size(), shipped.size());
    EXPECT_TRUE(made == shipped);
}

}  // namespace

namespace {

// A planted link, and a target that is no directory, are refused with both files as they were:
// whoever can write into a folder could otherwise have root's refresh write over any file.
TEST(ImportTool, WritesThroughOnlyItsOwnLinksAndOnlyOverADirectory) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give links and files to another user";
    }
    TempDir dir;
    const std::string source = WritePackageFolder(dir);
    const std::string passwd = "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1::/:/bin/sh\n";
    const std::string victim = dir.Write("victim", passwd);
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    const std::string nobodys = dir.Write("nobodys.csv", OldFile);
    ASSERT_EQ(::chown(nobodys.c_str(), NobodyId, NobodyId), 0);
    // lchown changes the owner of the link itself; chown would follow it and give away the file
    // behind it.
    const auto link = [&](const std::string& name, const std::string& to, bool byNobody) {
        fs::create_symlink(to, dir.File(name));
        if (byNobody) {
            EXPECT_EQ(::lchown(dir.File(name).c_str(), NobodyId, NobodyId), 0);
        }
        return dir.File(name);
    };
    struct Case {
        const char* name;
        std::string target;
        std::string message;
    };
    // Each row breaks one condition. The first link belongs to another user though its file does
    // not; the second is the runner's own but leads to another user's file, which is a readable
    // directory, so ownership alone decides. The last two have the right owner and the wrong
    // content. The links are made while this table is filled, so they are in place for every
    // round.
    const Case cases[] = {
        {"a link someone else made", link("planted.csv", victim, true),
         "リンク " + dir.File("planted.csv") +
             " は、実行しているユーザーのものでも root のものでもないので"},
        {"a link to someone else's file", link("theirs.csv", nobodys, false),
         "のリンク先 " + nobodys + " は、実行しているユーザーのものでも root のものでもない"},
        {"a link of one's own to a file that is no directory", link("own.csv", victim, false),
         victim + " は銀行・支店の一覧 (BankData.csv) として読めないので、置き換えません (1 "
                  "行目の列が 1 です"},
        {"a file that is no directory", victim,
         victim + " は銀行・支店の一覧 (BankData.csv) として読めないので"},
    };
    for (const Case& c : cases) {
        // A dry run has to refuse the same targets, or it would promise an import that then fails.
        // The empty string stands for the real run and is not passed on, since an empty operand is
        // a usage error.
        for (const char* dryRun : {"", "--dry-run"}) {
            std::vector<std::string> args = {source, c.target};
            if (*dryRun != '\0') {
                args.push_back(dryRun);
            }
            const ProgramResult result = Import(args);
            EXPECT_EQ(result.status, 1) << c.name << ": " << result.out;
            EXPECT_NE(result.err.find(c.message), std::string::npos)
                << c.name << ": " << result.err;
            EXPECT_NE(result.err.find("何も書き込んでいません"), std::string::npos) << c.name;
        }
        EXPECT_EQ(Slurp(victim), passwd) << c.name;
        EXPECT_EQ(Slurp(nobodys), OldFile) << c.name;
    }
    struct stat st {};
    // The mode is checked as well as the content, because a refused import must not loosen a file
    // that only its owner may read.
    ASSERT_EQ(::stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(FolderEntries(dir.Path()),
              (std::vector<std::string>{"nobodys.csv", "own.csv", "package", "planted.csv",
                                        "theirs.csv", "victim"}));
    // An empty file and a missing one may be made a directory; so may a link of one's own.
    const std::string empty = dir.Write("empty.csv", "");
    // An empty file has no records, so neither the check for a directory nor the one for a shrink
    // stands in the way.
    EXPECT_EQ(Import({source, empty}).status, 0);
    EXPECT_EQ(Slurp(empty), Sjis(FixtureFile));
    const std::string linked = link("mine.csv", dir.File("new.csv"), false);
    EXPECT_EQ(Import({source, linked}).status, 0);
    EXPECT_EQ(Slurp(dir.File("new.csv")), Sjis(FixtureFile));
}

// The new file has the old one's POSIX ACL and extended attributes with its mode: the user the ACL
// lets in still reads it, and the owning group is not let in for the ACL's mask.
TEST(ImportTool, KeepsTheReplacedFilesAclAndExtendedAttributes) {
    TempDir dir;
    const std::string source = WritePackageFolder(dir);
    const std::string target = dir.Write("BankData.csv", OldFile);
    // user::rw-, user:nobody:r--, group::---, mask::r--, other::---, as setfacl would write it.
    const auto entry = [](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
        std::string bytes(8, '\0');
        std::memcpy(bytes.data(), &tag, 2);
        std::memcpy(bytes.data() + 2, &perm, 2);
        std::memcpy(bytes.data() + 4, &id, 4);
        return bytes;
    };
    constexpr std::uint32_t Version = 2;
    // Only an entry for a named user or group has an id; the others carry this value.
    constexpr std::uint32_t NoId = 0xFFFFFFFF;
    std::string acl(4, '\0');
    std::memcpy(acl.data(), &Version, 4);
    // With the 4-byte version in front, five entries make 44 bytes. The kernel accepts them only
    // in this order of tags.
    acl += entry(0x01, 6, NoId) + entry(0x02, 4, NobodyId) + entry(0x04, 0, NoId) +
           entry(0x10, 4, NoId) + entry(0x20, 0, NoId);
    if (::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
        GTEST_SKIP() << "the file system takes no ACL: " << std::strerror(errno);
    }
    const std::string note = "kept";
    // Some file systems take ACLs but no user attributes, so this part is checked only if the
    // attribute could be set.
    const bool userAttributes =
        ::setxattr(target.c_str(), "user.mitsuketarou", note.data(), note.size(), 0) == 0;
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    // With an ACL the group bits show the mask, r--, although the owning group's entry is empty.
    // Copying the mode alone would turn 0640 into real read access for that group, so the ACL has
    // to be carried over too.
    ASSERT_EQ(before.st_mode & 07777, 0640u);  // the group bits show the ACL's mask

    const ProgramResult result = Import({source, target});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Slurp(target), Sjis(FixtureFile));
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    // A different inode proves that a new file took the place of the old one. A file written in
    // place would keep its attributes by itself, and the checks below would show nothing.
    EXPECT_NE(after.st_ino, before.st_ino) << "the file was not replaced";
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    std::string kept(256, '\0');
    const ssize_t size =
        ::getxattr(target.c_str(), "system.posix_acl_access", kept.data(), kept.size());
    ASSERT_GT(size, 0) << std::strerror(errno);
    kept.resize(static_cast<std::size_t>(size));
    EXPECT_TRUE(kept == acl) << "the ACL changed";
    if (userAttributes) {
        std::string value(16, '\0');
        // getxattr returns -1 on failure; the lower bound of 0 makes that an empty string, which
        // fails the comparison instead of asking for a huge size.
        value.resize(static_cast<std::size_t>(std::max<ssize_t>(
            0, ::getxattr(target.c_str(), "user.mitsuketarou", value.data(), value.size()))));
        EXPECT_EQ(value, note);
    }
    // The user the ACL lets in reads the new file.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
        Launch asNobody;
        asNobody.asNobody = true;
        // This user is not the owner and others have no access, so only the ACL entry can let the
        // read succeed.
        const ProgramResult read = RunProgram("/bin/cat", {target}, asNobody);
        EXPECT_EQ(read.status, 0) << read.err;
    }
}

// A folder renamed or removed while the import writes into it is not written to, and keeps no
// temporary file: the preloaded library holds the import in its fsync until the folder has gone.
TEST(ImportTool, AFolderMovedDuringTheWriteKeepsNoTemporaryFile) {
    for (const bool removed : {false, true}) {
        TempDir dir;
        const std::string source = WritePackageFolder(dir);
        fs::create_directory(dir.File("target"));
        const std::string target = dir.Write("target/BankData.csv", CurrentFile);
        // The importer stays in its fsync until this file exists, which lets the test choose the
        // moment it goes on.
        const std::string go = dir.File("go");
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Standard error goes to a file outside the target folder, so the message can be read
            // after the folder has been moved and does not show up in its listing.
            const int quiet = ::open(dir.File("err").c_str(), O_WRONLY | O_CREAT, 0644);
            ::dup2(quiet, 2);
            const int none = ::open("/dev/null", O_WRONLY);
            ::dup2(none, 1);
            ::setenv("LD_PRELOAD", STALL_LIBRARY, 1);
            ::setenv("MITSUKETAROU_STALL_FSYNC", "1", 1);
            ::setenv("MITSUKETAROU_STALL_UNTIL", go.c_str(), 1);
            ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=1:abort_on_error=1", 1);
            ::execl(IMPORT_TOOL, IMPORT_TOOL, source.c_str(), target.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(pid, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool writing = false;
        while (!writing && std::chrono::steady_clock::now() < deadline) {
            for (const std::string& entry : FolderEntries(dir.File("target"))) {
                writing = writing || entry.starts_with(".BankData.csv.");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(writing) << "no temporary file appeared";
        if (removed) {
            fs::remove(target);
            // The folder is renamed and not deleted, so its content can still be looked at
            // afterwards. With a new folder under the old name the target path is valid again but
            // leads elsewhere, and a check that the path exists would not notice the change.
            fs::rename(dir.File("target"), dir.File("doomed"));
            fs::create_directory(dir.File("target"));  // another folder by the same name
        } else {
            fs::rename(dir.File("target"), dir.File("moved"));
        }
        // Comes after the rename; released earlier, the import could finish before the folder
        // moved. Only the existence of the file counts, not its content.
        std::ofstream(go).put('\n');
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A normal exit with 1: the importer notices the change itself and is not ended by a
        // signal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_NE(Slurp(dir.File("err"))
                      .find("が書き込みの途中で移されたか消されたので、"
                            "何も書き込んでいません"),
                  std::string::npos)
            << Slurp(dir.File("err"));
        if (removed) {
            // The temporary file has to be removed from the folder where it was created, wherever
            // that is now, and nothing may appear in the new folder of the same name.
            EXPECT_EQ(FolderEntries(dir.File("doomed")), std::vector<std::string>{});
            EXPECT_EQ(FolderEntries(dir.File("target")), std::vector<std::string>{});
        } else {
            EXPECT_EQ(FolderEntries(dir.File("moved")), std::vector<std::string>{"BankData.csv"});
            EXPECT_TRUE(Slurp(dir.File("moved/BankData.csv")) == CurrentFile);
        }
    }
}

// What a spreadsheet saved of the shipped directory (codes as numbers, "CSV UTF-8" with its
// byte-order mark, LF line ends; or CP932 with the codes alone changed) imports back byte for
// byte, into another file and in its own place.
TEST(ImportTool, RepairsTheDirectoryASpreadsheetSaved) {
    const std::string shipped = Slurp(SHIPPED_SOURCE);
    ASSERT_GT(shipped.size(), 1000000u);
    std::string numbers;  // codes as numbers, CP932, CR LF
    // Relies on each line, the last one included, ending in CR LF, as the importer writes them.
    for (std::size_t at = 0; at < shipped.size();) {
        const std::size_t end = shipped.find("\r\n", at);
        std::string line = shipped.substr(at, end - at);
        // Searching the CP932 bytes for commas and zeros is sound, because trail bytes start at
        // 0x40 and both characters lie below that.
        const std::size_t second = line.find(',', line.find(',') + 1);
        const std::size_t branchStart = second + 1;
        const std::size_t branchZeros = line.find_first_not_of('0', branchStart);
        // The branch code goes first, since erasing at the start of the line would shift the
        // positions found above. 010 becomes 10, and the bound one before the comma keeps a last
        // digit, so 000 becomes 0.
        line.erase(branchStart,
                   std::min(branchZeros, line.find(',', branchStart) - 1) - branchStart);
        // The same for the bank code: in 0005 three zeros go and 5 stays.
        line.erase(0, std::min(line.find_first_not_of('0'), line.find(',') - 1));
        numbers += line + "\r\n";
        at = end + 2;
    }
    // These two checks make sure that the codes have really lost their zeros; with an unchanged
    // copy the rest of the test would prove nothing.
    ASSERT_EQ(numbers.find("0005,"), std::string::npos);
    ASSERT_NE(numbers.find("\r\n5,"), std::string::npos);
    std::string spreadsheet = "\xEF\xBB\xBF" + Cp932ToUtf8(numbers);
    spreadsheet.erase(std::remove(spreadsheet.begin(), spreadsheet.end(), '\r'), spreadsheet.end());
    TempDir dir;
    for (const std::string& damaged : {spreadsheet, numbers}) {
        const std::string source = dir.Write("DAMAGED.csv", damaged);
        const std::string target = dir.File("BankData.csv");
        // The second round must not find the right file left by the first. Removing a file that
        // does not exist is no error.
        fs::remove(target);
        const ProgramResult made = Import({source, target});
        ASSERT_EQ(made.status, 0) << made.err;
        // The source is called DAMAGED.csv, so the importer has to know the form by its content
        // and not by its name.
        EXPECT_NE(made.out.find("読み込み元: BankData.csv の形のファイル"), std::string::npos)
            << made.out;
        EXPECT_TRUE(Slurp(target) == shipped);
        // In its own place: the report finds no changed record, whatever the spreadsheet did.
        const ProgramResult repaired = Import({source, source});
        // Source and target are one file, so it has to be read completely before it is replaced.
        // Codes are compared after their zeros are restored, which is why no record counts as
        // changed.
        ASSERT_EQ(repaired.status, 0) << repaired.err;
        EXPECT_NE(repaired.out.find("変わった記録はありません"), std::string::npos) << repaired.out;
        EXPECT_TRUE(Slurp(source) == shipped);
    }
    // A line that is not a record is named, and nothing is written.
    const std::string bad = dir.Write("bad.csv", "1,A,1,B\n2,C,X,D\n");
    // The first line is acceptable, as short codes are filled up with zeros. The X in the second
    // has to be reported with its line number, and the target keeps the bytes from the last round.
    const ProgramResult refused = Import({bad, dir.File("BankData.csv")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(
        refused.err.find(bad + " の 2 行目の支店コード \"X\" が 3 桁までの数字ではありません"),
        std::string::npos)
        << refused.err;
    EXPECT_TRUE(Slurp(dir.File("BankData.csv")) == shipped);
}

}  // namespace
