#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "tests/common/RunProgram.h"
#include "tests/common/Sjis.h"
#include "tests/common/TempDir.h"
#include "tools/DirectoryImport.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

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
    const char* name;
};
struct FixtureBank {
    const char* code;
    const char* kana;
    const char* name;
    std::vector<FixtureBranch> branches;
};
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
constexpr std::string_view FixtureFile =
    "0001,ﾐｽﾞﾎ,004,ｱｲｳｴｵﾔﾕﾖﾂ,みずほ,霞ヶ関\r\n"
    "0001,ﾐｽﾞﾎ,101,ABC123.()/,みずほ,表参道予備\r\n"
    "0001,ﾐｽﾞﾎ,900,ｼﾝｼﾞﾕｸ,みずほ,\r\n"
    "0005,ﾐﾂﾋﾞｼﾕ-ｴﾌｼﾞｴｲ,002,ｳﾞｱｲｵﾘﾝ ﾎ-ﾙ,三菱ＵＦＪ,バイオリン　ホール\r\n"
    "0005,ﾐﾂﾋﾞｼﾕ-ｴﾌｼﾞｴｲ,010,ｼﾝｼﾞﾕｸ,三菱ＵＦＪ,新宿\r\n";
constexpr std::string_view FixturePackageJson =
    R"({"name": "zengin-code", "version": "9.9.9-ptest", "license": "MIT"})";

json Entry(const char* code, const char* kana, const char* name) {
    json entry = {{"code", code}, {"kana", kana}, {"hira", ""}, {"roma", ""}};
    if (name != nullptr) {
        entry["name"] = name;
    }
    return entry;
}

json BranchesJson(const FixtureBank& bank) {
    json branches = json::object();
    for (const auto& branch : bank.branches) {
        branches[branch.code] = Entry(branch.code, branch.kana, branch.name);
    }
    return branches;
}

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

// The package as npm pack leaves it: a gzip-compressed tar with everything under package/.
std::string WritePackageArchive(const TempDir& dir) {
    const std::string path = dir.File("zengin-code-9.9.9-ptest.tgz");
    archive* writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_pax_restricted(writer);
    EXPECT_EQ(archive_write_open_filename(writer, path.c_str()), ARCHIVE_OK);
    const std::pair<const char*, std::string> files[] = {
        {"package/package.json", std::string(FixturePackageJson)},
        {"package/lib/zengin-code.js", "module.exports = require('./zengin-data');\n"},
        {"package/lib/zengin-data.js", ZenginDataJs()},
    };
    for (const auto& [name, bytes] : files) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name);
        archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_write_header(writer, entry);
        archive_write_data(writer, bytes.data(), bytes.size());
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    return path;
}

// The zengin-code source data: data/banks.json and one data/branches/NNNN.json per bank.
std::string WriteSourceData(const TempDir& dir) {
    fs::create_directories(dir.File("source-data/data/branches"));
    json banks = json::object();
    for (const auto& bank : Fixture) {
        banks[bank.code] = Entry(bank.code, bank.kana, bank.name);
        dir.Write(std::string("source-data/data/branches/") + bank.code + ".json",
                  BranchesJson(bank).dump());
    }
    dir.Write("source-data/data/banks.json", banks.dump());
    return dir.File("source-data");
}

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
        EXPECT_NE(result.out.find("銀行 2 件、支店 5 件"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find(target), std::string::npos) << result.out;
    }
}

TEST(ImportTool, ReplacesTheTargetKeepingItsModeAndLinks) {
    TempDir dir;
    const std::string source = WritePackageFolder(dir);
    const std::string target = dir.Write("BankData.csv", "old\r\n");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    fs::create_symlink(target, dir.File("link.csv"));

    const ProgramResult result = Import({source, dir.File("link.csv")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Slurp(target), Sjis(FixtureFile));
    EXPECT_TRUE(fs::is_symlink(dir.File("link.csv")));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // No temporary file is left beside it.
    EXPECT_EQ(FolderEntries(dir.Path()),
              (std::vector<std::string>{"BankData.csv", "link.csv", "package"}));
}

TEST(ImportTool, RefusesToReplaceWhatIsNotAFile) {
    TempDir dir;
    const std::string source = WritePackageFolder(dir);
    const std::string pipe = dir.File("BankData.csv");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    const ProgramResult result = Import({source, pipe});
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_NE(result.err.find(pipe + " はふつうのファイルではありません"), std::string::npos)
        << result.err;
    struct stat st {};
    ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"BankData.csv", "package"}));
}

TEST(ImportTool, DryRunWritesNothing) {
    TempDir dir;
    const std::string source = WritePackageArchive(dir);
    const std::string target = dir.File("BankData.csv");
    const ProgramResult fresh = Import({"--dry-run", source, target});
    EXPECT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_FALSE(fs::exists(target));
    EXPECT_NE(fresh.out.find("銀行 2 件、支店 5 件"), std::string::npos) << fresh.out;

    dir.Write("BankData.csv", "old\r\n");
    EXPECT_EQ(Import({source, target, "--dry-run"}).status, 0);
    EXPECT_EQ(Slurp(target), "old\r\n");
}

TEST(ImportTool, WithoutTargetWritesBesideItself) {
    TempDir dir;
    const std::string source = WritePackageFolder(dir);
    const std::string copy = dir.File("mitsuketarou-import");
    fs::copy_file(IMPORT_TOOL, copy);
    const ProgramResult result = RunProgram(copy, {source});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Slurp(dir.File("BankData.csv")), Sjis(FixtureFile));
}

// Every bad record stops the import before anything is written, naming where and what.
TEST(ImportTool, RefusalsLeaveTheTargetAlone) {
    struct Refusal {
        const char* name;
        std::string_view banks;  // the JSON object behind module.exports
        std::vector<std::string_view> messages;
    };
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
         {"キー \"0001 / branches / 001\" が二度あります"}},
        {"branch code twice under two keys",
         R"({"0001": {"code": "0001", "kana": "ミズホ", "branches": {
             "001": {"code": "001", "kana": "ホンテン"},
             "002": {"code": "001", "kana": "シテン"}}}})",
         {"銀行 0001 支店 001: 支店コードが二度あります"}},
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
        fs::create_directory(dir.File("target"));
        const std::string target = dir.Write("target/BankData.csv", "old\r\n");
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

        const ProgramResult result = Import({dir.File("package"), target});
        EXPECT_EQ(result.status, 1) << refusal.name;
        for (const auto& message : refusal.messages) {
            EXPECT_NE(result.err.find(message), std::string::npos)
                << refusal.name << ": " << result.err;
        }
        EXPECT_EQ(Slurp(target), "old\r\n") << refusal.name;
        EXPECT_EQ(FolderEntries(dir.File("target")), std::vector<std::string>{"BankData.csv"});
        EXPECT_EQ(result.out, "") << refusal.name;
    }
}

TEST(ImportTool, UnwritableFolderSaysWhatToDoAndLosesNothing) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string source = WritePackageFolder(dir);
    fs::create_directory(dir.File("installed"));
    const std::string target = dir.Write("installed/BankData.csv", "old\r\n");
    const bool asNobody = ::geteuid() == 0;  // root writes anywhere, so try as an ordinary user
    ASSERT_EQ(::chmod(dir.File("installed").c_str(), 0555), 0);

    const ProgramResult result = Import({source, target}, asNobody);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find(dir.File("installed") + " にファイルを書き込めません"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("sudo"), std::string::npos) << result.err;
    EXPECT_EQ(Slurp(target), "old\r\n");
    EXPECT_EQ(FolderEntries(dir.File("installed")), std::vector<std::string>{"BankData.csv"});
}

TEST(ImportTool, UsageErrors) {
    const std::vector<std::string> cases[] = {
        {}, {"--frobnicate", "x"}, {"a", "b", "c"}, {"", "x"}, {DATA_PACKAGE, ""}};
    for (const auto& args : cases) {
        const ProgramResult result = Import(args);
        EXPECT_EQ(result.status, 2) << (args.empty() ? "" : args[0]) << result.err;
        EXPECT_NE(result.err.find("使い方: mitsuketarou-import"), std::string::npos);
    }
    TempDir dir;
    const ProgramResult missing = Import({dir.File("nothing.tgz"), dir.File("BankData.csv")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("nothing.tgz がありません"), std::string::npos) << missing.err;
    // A source the file system cannot look into (a link that points at itself) ends with the
    // system's reason, not an abort.
    fs::create_directories(dir.File("looping/lib"));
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

// The shipped directory is the importer's output for the package kept beside it, byte for byte.
TEST(ImportTool, ReproducesTheShippedDirectory) {
    TempDir dir;
    const std::string target = dir.File("BankData.csv");
    const ProgramResult result = Import({DATA_PACKAGE, target});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string made = Slurp(target);
    const std::string shipped = Slurp(SHIPPED_SOURCE);
    ASSERT_EQ(made.size(), shipped.size());
    EXPECT_TRUE(made == shipped);
}

struct NameCase {
    const char* name;
    std::string_view kana;
    std::string_view directory;
};

TEST(DirectoryName, WritesNamesInTheDirectoryForm) {
    const NameCase cases[] = {
        {"voiced kana apart", "ガギグゲゴパピプペポ", "ｶﾞｷﾞｸﾞｹﾞｺﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ"},
        {"vu", "ヴ", "ｳﾞ"},
        {"every small kana large", "ァィゥェォャュョッ", "ｱｲｳｴｵﾔﾕﾖﾂ"},
        {"half-width small kana large too", "ｧｨｩｪｫｬｭｮｯ", "ｱｲｳｴｵﾔﾕﾖﾂ"},
        {"long-vowel marks", "ー－ｰ", "---"},
        {"full-width ASCII", "ＡＺ０９．（）／　", "AZ09.()/ "},
        {"hiragana", "ぎんこう", "ｷﾞﾝｺｳ"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DirectoryName(c.kana), Sjis(c.directory)) << c.name;
    }
}

TEST(DirectoryName, RefusesWhatTheFileCannotHold) {
    const NameCase cases[] = {
        {"kanji", "本店", "\"本\" (U+672C)"},
        {"small ke", "ヶ", "\"ヶ\" (U+30F6)"},
        {"small wa", "ヮ", "\"ヮ\" (U+30EE)"},
        {"emoji", "ア😀", "\"😀\" (U+1F600)"},
        {"line feed", "ア\nイ", "(U+000A)"},
        {"comma", "ア,イ", "コンマ"},
        {"empty", "", "空"},
    };
    for (const auto& c : cases) {
        try {
            DirectoryName(c.kana);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const ImportError& error) {
            EXPECT_NE(std::string(error.what()).find(c.directory), std::string::npos)
                << c.name << ": " << error.what();
        }
    }
}

}  // namespace
