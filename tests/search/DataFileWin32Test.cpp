// The directory file's Windows rules: writers are kept out for the whole read, the system's error
// codes reach the messages, and paths are wide, so a folder named in Japanese works.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/DataFile.h"
#include "search/IoError.h"
#include "search/SearchError.h"
#include "search/SearchRun.h"
#include "tests/common/TempDir.h"
#include "text/Cp932.h"
#include "text/WideText.h"

namespace {

// Gives the message of a failed open in UTF-8, or "opened". The file is closed again before the
// function returns, so a call leaves no handle behind that could disturb the next step of a test.
std::string OpenFailure(const std::string& path) {
    try {
        DataFile file(path);
    } catch (const SearchError& error) {
        return Cp932ToUtf8(error.what());
    }
    return "opened";
}

// A handle of the test's own on path, as another program would hold it.
class Handle {
public:
    Handle(const std::string& path, DWORD access, DWORD share)
        : m_handle(::CreateFileW(WideFromUtf8(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr)),
          m_error(::GetLastError()) {}
    ~Handle() {
        if (Valid()) {
            ::CloseHandle(m_handle);
        }
    }
    // A copy would close the same handle a second time.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not with a null handle.
    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    // Meaningful only while Valid() is false.
    DWORD Error() const { return m_error; }

private:
    // Must stay declared before m_error: members are initialised in the order of declaration, and
    // GetLastError has to run after CreateFileW.
    HANDLE m_handle;
    DWORD m_error;
};

TEST(DataFileWin32, OpenFailuresNameWhatWentWrong) {
    TempDir dir;
    dir.Write("plain", "x");
    // A folder takes the directory file's name, so that opening this path meets something that
    // exists but is no file.
    ASSERT_TRUE(::CreateDirectoryW(WideFromUtf8(dir.File("BankData.csv")).c_str(), nullptr));
    struct Case {
        std::string path;
        std::string_view message;
    };
    // A missing file and a missing folder on the way to it give different messages. "plain" is a
    // regular file, so using it as a folder counts as a bad path too.
    const Case cases[] = {
        {dir.File("missing.csv"), "ファイルが見つかりません"},
        {dir.File("no-such-folder/BankData.csv"), "不正なファイル名です"},
        {dir.File("plain/BankData.csv"), "不正なファイル名です"},
        {dir.File("bad*name.csv"), "不正なファイル名です"},
        {"", "不正なファイル名です"},
        {dir.File("BankData.csv"), "ファイルへのアクセスが拒否されました"},  // a folder
        {"NUL", "ファイルへのアクセスが拒否されました"},                     // a device
        {dir.File("plain"), "opened"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenFailure(c.path), c.message) << c.path;
    }
}

TEST(DataFileWin32, SystemErrorCodesReachTheMessages) {
    struct Case {
        DWORD code;
        std::string_view message;
    };
    // Codes without a wording of their own show their decimal number, as ERROR_SHARING_VIOLATION
    // does with 32.
    const Case cases[] = {
        {ERROR_FILE_NOT_FOUND, "ファイルが見つかりません"},
        {ERROR_PATH_NOT_FOUND, "不正なファイル名です"},
        {ERROR_INVALID_NAME, "不正なファイル名です"},
        {ERROR_FILENAME_EXCED_RANGE, "不正なファイル名です"},
        {ERROR_TOO_MANY_OPEN_FILES, "オープンしたファイルが多すぎます"},
        {ERROR_ACCESS_DENIED, "ファイルへのアクセスが拒否されました"},
        {ERROR_SHARING_VIOLATION, "I/O エラー (32)"},
        {ERROR_LOCK_VIOLATION, "I/O エラー (33)"},
        {ERROR_NOT_READY, "I/O エラー (21)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp932ToUtf8(SystemErrorMessage(static_cast<int>(c.code), "BankData.csv")),
                  c.message)
            << c.code;
    }
}

TEST(DataFileWin32, FileOpenForWritingElsewhereIsASharingViolation) {
    TempDir dir;
    const std::string path = dir.Write("BankData.csv", "0001,ｱ,001,ｲ\r\n");
    // However the writer lets others in, a search refuses to read under it.
    for (const DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ},
                              DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
        // Closed at the end of each round; a handle still open with share 0 would make the next
        // round's CreateFileW fail.
        const Handle writer(path, GENERIC_WRITE, share);
        ASSERT_TRUE(writer.Valid()) << writer.Error();
        EXPECT_EQ(OpenFailure(path), "I/O エラー (32)") << share;
    }
    // A reader that lets others read is no obstacle.
    const Handle reader(path, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(reader.Valid());
    EXPECT_EQ(OpenFailure(path), "opened");
}

TEST(DataFileWin32, WritersAreKeptOutUntilTheReadEnds) {
    TempDir dir;
    const std::string bytes = "0001,ｱ,001,ｲ\r\n0002,ｳ,002,ｴ\r\n";
    const std::string path = dir.Write("BankData.csv", bytes);
    {
        DataFile file(path);
        // Four bytes take just "0001", so the read is under way but not finished when the writer
        // tries to open the file.
        char buffer[4];
        ASSERT_EQ(file.ReadBytes(buffer, sizeof buffer), sizeof buffer);
        // This handle would itself share reading and writing, so the refusal must come from the
        // sharing that DataFile allows.
        const Handle writer(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        EXPECT_FALSE(writer.Valid());
        EXPECT_EQ(writer.Error(), DWORD{ERROR_SHARING_VIOLATION});
        // Another search at the same time (the window and the tool) reads as well.
        DataFile other(path);
        EXPECT_EQ(other.ReadBytes(buffer, sizeof buffer), sizeof buffer);
        // The rest comes as it was, in binary: CR LF stays two bytes.
        std::string rest;
        char block[64];
        // A result of 0 marks the end of the file.
        for (std::size_t got; (got = file.ReadBytes(block, sizeof block)) > 0;) {
            rest.append(block, got);
        }
        // The comparison starts at offset 4, after the bytes already read. It also shows that
        // reading through other did not move the position of file.
        EXPECT_EQ(rest, bytes.substr(4));
    }
    // Share 0 tolerates no other open handle, so this succeeds only if both DataFile objects have
    // released theirs.
    const Handle writer(path, GENERIC_WRITE, 0);
    EXPECT_TRUE(writer.Valid()) << writer.Error();
}

TEST(DataFileWin32, PathIsBesideTheExecutable) {
    wchar_t exe[32768];
    const DWORD length = ::GetModuleFileNameW(nullptr, exe, 32768);
    ASSERT_GT(length, 0U);
    std::wstring expected(exe, exe + length);
    expected = expected.substr(0, expected.find_last_of(L"\\/") + 1) + L"BankData.csv";
    EXPECT_EQ(DataFilePath(), Utf8FromWide(expected));
}

TEST(DataFileWin32, FolderNamedInJapaneseIsSearched) {
    TempDir dir;
    // The last name holds a character outside CP932, so the path cannot have gone through that
    // code page on its way to the system.
    for (const std::string name : {"銀行データ", "ｷﾞﾝｺｳ", "\xF0\x9F\x8F\xA6 支店"}) {
        const std::string folder = dir.File(name);
        ASSERT_TRUE(::CreateDirectoryW(WideFromUtf8(folder).c_str(), nullptr)) << name;
        const std::string path = folder + "\\BankData.csv";
        // The temporary stream is closed at the end of this statement. Were it still open for
        // writing, the search below would be refused.
        std::ofstream(PathOf(path), std::ios::binary) << Utf8ToCp932("0005,ﾐﾂﾋﾞｼ,001,ﾎﾝﾃﾝ\r\n");
        std::vector<ResultRow> rows;
        SearchConditions conditions;
        conditions.bankCode = "0005";
        const int count =
            RunSearch(path, conditions, [&](int, const ResultRow& row) { rows.push_back(row); });
        EXPECT_EQ(count, 1) << name;
        // Stops the test here if there is no row, since rows[0] is read next.
        ASSERT_EQ(rows.size(), 1U) << name;
        EXPECT_EQ(Cp932ToUtf8(rows[0].branchName), "ﾎﾝﾃﾝ") << name;
        EXPECT_EQ(OpenFailure(folder + "\\missing.csv"), "ファイルが見つかりません") << name;
    }
}

}  // namespace
