// mitsuketarou-search: the directory search for terminals and scripts, with the window's rules.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/CapitalsReading.h"
#include "search/DataFile.h"
#include "search/FileTime.h"
#include "search/History.h"
#include "search/Matching.h"
#include "search/SampleData.h"
#include "search/SearchError.h"
#include "search/SearchRun.h"
#include "search/YuchoAccount.h"
#include "text/ConditionInput.h"
#include "text/Cp932.h"
#include "text/ReportText.h"
#include "text/TerminalText.h"
#include "text/Utf8.h"
#include "tools/ToolIo.h"

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

constexpr std::string_view Usage =
    "使い方: mitsuketarou-search [--data FILE] [--bank-code T] [--bank-name T]\n"
    "                            [--branch-code T] [--branch-name T] [--raw] [--written]\n"
    "                            [--history]\n"
    "\n"
    "銀行・支店の一覧 (BankData.csv) から、条件にあう支店を探して表示します。\n"
    "1 行に 1 件、銀行コード・銀行名・支店コード・支店名をタブで区切って出力します。\n"
    "\n"
    "  --data FILE         探すファイル (既定: 実行ファイルと同じフォルダーの BankData.csv)\n"
    "  --bank-code T       銀行コード (文字どおり一致)\n"
    "  --bank-name T       銀行名 (半角カナ、部分一致)\n"
    "  --branch-code T     支店コード (文字どおり一致)\n"
    "  --branch-name T     支店名 (半角カナ、部分一致)\n"
    "  --raw               名前をローマ字・かなから変換せず、書いたとおりに探します\n"
    "  --written           漢字の銀行名・支店名を 5 列目と 6 列目に加えます\n"
    "  (どの条件にも、ゆうちょの記号番号 10170-12345671 を書けます。銀行 9900 とその店番を探し、\n"
    "   口座の種類 (普通・当座) と 7 桁の口座番号を 2 列加えて表示します)\n"
    "  --history           1 件もないとき、なくなったコードの履歴 (BankHistory.csv) から\n"
    "                      探して表示します。条件なしでは、なくなったコードをすべて表示します\n"
    "  --help              この説明を表示します\n"
    "  --version           版と、探すファイルの出どころ・日付を表示します\n"
    "\n"
    "名前はローマ字 (shinjuku)、ひらがな・カタカナ (みずほ) でも書けます。\n"
    "ウィンドウの名前欄と同じく半角カナに変換して探します (ｼﾝｼﾞｭｸ、ﾐｽﾞﾎ)。\n"
    "ō などは長音として読みます (tōkyō は ﾄｳｷｮｳ、語頭の ō は ōsaka の ｵｵ)。\n"
    "大文字の語 (JR、SHINJUKU) はまず書いたとおりに探し、1 件もなければ\n"
    "ローマ字として読める語を半角カナにして探し直します。--raw のときも、\n"
    "小さいカナ ｨｪｯｬｭｮ と長音 ｰ は一覧の書き方 (ｲｴﾂﾔﾕﾖ と -) にそろえて探します。\n"
    "漢字などを含む名前 (三井住友銀行、虎の門、霞が関) は一覧の漢字名から探します。\n"
    "全角と半角、ひらがなとカタカナ、漢字の間のケ・ヶ・が、旧字体 (縣と県) は区別せず、\n"
    "銀行名の「銀行」と支店名の「支店」は省いて、信用金庫は信金のように略して探します。\n"
    "\n"
    "どの値も前後の空白・タブ・改行を除き、最初の行だけを使います。\n"
    "コードの全角数字は半角にします。シフト JIS で表せない文字は除きます。\n"
    "\n"
    "終了コード: 0 成功、1 検索の失敗、2 指定の誤り\n";

// Standard output could not take what the tool wrote.
struct OutputError {
    int err;
};

// Standard output through one large buffer, so that every row out costs a
// table lookup per character and a system call per megabyte.
class Output {
public:
    static constexpr std::size_t Capacity = 1 << 20;

    Output() : m_buffer(new char[Capacity]) {
        // A pipe as large as the buffer takes a whole write while its reader is still busy with
        // the last one, so the two run side by side (with the usual 64 KiB, every row out took
        // half as long again). Where the system refuses, the pipe works as it is.
        EnlargeStandardOutput(Capacity);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Appends CP932 text as UTF-8, control characters shown as U+FFFD so that text from the data
    // file can never drive a terminal.
    void Cp932Text(std::string_view cp932) {
        const std::size_t bound = Cp932Utf8Bound(cp932.size());
        if (bound > Capacity - m_used) {
            Flush();
            if (bound > Capacity) {
                const auto wide = std::make_unique<char[]>(bound);
                const char* end = DecodeCp932(cp932, wide.get(), Controls::Replace);
                WriteAll(wide.get(), static_cast<std::size_t>(end - wide.get()));
                return;
            }
        }
        char* end = DecodeCp932(cp932, m_buffer.get() + m_used, Controls::Replace);
        m_used = static_cast<std::size_t>(end - m_buffer.get());
    }

    // Appends text the tool itself wrote.
    void Plain(std::string_view text) {
        if (text.size() > Capacity - m_used) {
            Flush();
            if (text.size() > Capacity) {
                WriteAll(text.data(), text.size());
                return;
            }
        }
        std::memcpy(m_buffer.get() + m_used, text.data(), text.size());
        m_used += text.size();
    }

    void Byte(char byte) {
        if (m_used == Capacity) {
            Flush();
        }
        m_buffer[m_used++] = byte;
    }

    // Writes everything buffered; throws OutputError when standard output refuses it.
    void Flush() {
        WriteAll(m_buffer.get(), m_used);
        m_used = 0;
    }

private:
    static void WriteAll(const char* data, std::size_t size) {
        if (const int err = WriteStandardOutput(data, size)) {
            throw OutputError{err};
        }
    }

    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
};

// Writes utf8 and a line end to standard error with every control character (C0, DEL, C1) shown
// as U+FFFD.
void WriteSafeLine(std::string_view utf8) {
    const std::string out = TerminalText(utf8, false) + '\n';
    std::fwrite(out.data(), 1, out.size(), stderr);
}

// A failure: the message after the tool's name on standard error, exit 1.
int Failure(std::string_view utf8) {
    WriteSafeLine("mitsuketarou-search: " + std::string(utf8));
    return ExitFailure;
}

// The file a search failure names, before its message.
std::string FileLabel(const std::string& dataPath) {
    return dataPath.empty() ? std::string() : dataPath + ": ";
}

int OutputFailure(const OutputError& error) {
    if (error.err == EPIPE) {
        // The reader has what it wanted (a pager quit, head -1); nothing to tell anyone. Without
        // SIGPIPE ignored the tool never gets here: the signal ends it, as it ends cat or grep.
        return ExitFailure;
    }
    return Failure(std::string("標準出力に書き込めません: ") + std::strerror(error.err));
}

int UsageError(const std::string& problem) {
    WriteSafeLine("mitsuketarou-search: " + problem);
    std::fputc('\n', stderr);
    std::fwrite(Usage.data(), 1, Usage.size(), stderr);
    return ExitUsage;
}

// Writes a warning about an option's value to standard error; the search goes on.
void Warn(std::string_view option, const std::string& problem) {
    WriteSafeLine("mitsuketarou-search: " + std::string(option) + " " + problem);
}

// What --version prints: the tool's version, then the directory file it would search and what is
// known of where its data comes from. The shipped sample is known by its stamp, as the window knows
// it for its closing notice; any other file is described by its last-write time.
std::string VersionText(const std::string& dataPath) {
    std::string text = "mitsuketarou-search " MITSUKETAROU_VERSION "\n";
    if (dataPath.empty()) {
        return text + "データ: このプログラムの場所が分かりません\n";
    }
    text += "データ: " + TerminalText(dataPath, false) + "\n";
    const std::optional<LocalDateTime> written = FileWrittenAt(dataPath);
    if (!written) {
        return text + "  (ファイルがありません)\n";
    }
    if (IsSampleDataTime(*written)) {
        return text + "  同梱の見本: " + SampleDataOrigin() + "\n";
    }
    char shown[64];
    std::snprintf(shown, sizeof shown, "%04d-%02d-%02d %02d:%02d", written->year, written->month,
                  written->day, written->hour, written->minute);
    return text + "  最終更新: " + shown + "\n";
}

struct Options {
    std::optional<std::string> dataPath;
    SearchConditions conditions;  // CP932, as entered
    bool raw = false;
    bool help = false;
    bool version = false;
    bool written = false;  // the written names as columns 5 and 6
    bool history = false;  // the history of gone codes when nothing current is found
    // A ゆうちょ 記号番号 given as a condition: its branch is searched, and each row gets the
    // account type and number as two more fields.
    std::optional<YuchoAccount> yucho;
};

// A condition option's value as the window's box takes a paste of it: its first line without the
// spaces at its ends; a code with full-width digits as digits; a name converted as the name boxes
// convert it, unless raw. Characters CP932 cannot hold are left out with a warning; a value that
// is no UTF-8, or holds nothing CP932 can hold, is a usage error (its message in problem).
std::optional<std::string> EnterOption(std::string_view option, std::string_view value, bool isName,
                                       bool raw, std::string& problem) {
    bool linesDropped = false;
    const EnteredText entered = isName && raw
                                    ? KeepCp932(PastedLine(value, &linesDropped))
                                    : EnterText(isName ? ConditionKind::Name : ConditionKind::Code,
                                                value, {}, EntryWay::Pasted);
    linesDropped = linesDropped || entered.linesDropped;
    std::string refused;
    for (const char32_t c : entered.refused) {
        if (c == NotUtf8) {
            problem = std::string(option) + " の値が UTF-8 ではありません";
            return std::nullopt;
        }
        refused += (refused.empty() ? "" : ", ") + CodePointName(c);
    }
    if (!refused.empty() && entered.text.empty()) {
        problem = std::string(option) + " の値に、シフト JIS で表せない文字 (" + refused +
                  ") しかありません";
        return std::nullopt;
    }
    if (!refused.empty()) {
        Warn(option, "の値から、シフト JIS で表せない文字 (" + refused + ") を除いて探します");
    }
    if (linesDropped) {
        Warn(option, "の値は、最初の行だけで探します");
    }
    return Utf8ToCp932(entered.text);
}

// Reads the command line into options; returns the exit status when it ends the program.
std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
    static constexpr std::string_view ConditionOptions[4] = {"--bank-code", "--bank-name",
                                                             "--branch-code", "--branch-name"};
    static constexpr std::string SearchConditions::*ConditionFields[4] = {
        &SearchConditions::bankCode, &SearchConditions::bankName, &SearchConditions::branchCode,
        &SearchConditions::branchName};
    // Names are typed in romaji or kana and converted as the window's name boxes convert them,
    // unless --raw (anywhere among the options) asks for them as they stand.
    bool& raw = options.raw;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--raw") {
            raw = true;
        } else if (arg != "--help" && arg != "-h" && arg != "--written" && arg != "--version" &&
                   arg != "--history" && arg.find('=') == arg.npos) {
            ++i;  // the value of an option, which may itself read "--raw"
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--raw") {
            continue;
        }
        if (arg == "--written") {
            options.written = true;
            continue;
        }
        if (arg == "--history") {
            options.history = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return std::nullopt;
        }
        if (arg == "--version") {
            options.version = true;
            continue;
        }
        std::string_view name = arg;
        std::optional<std::string_view> value;
        if (const auto equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        int slot = -1;
        for (int k = 0; k < 4; ++k) {
            if (name == ConditionOptions[k]) {
                slot = k;
            }
        }
        if (slot < 0 && name != "--data") {
            return UsageError("知らない指定です: " + std::string(arg));
        }
        if (!value) {
            if (i + 1 >= argc) {
                return UsageError(std::string(name) + " には値が必要です");
            }
            value = argv[++i];
        }
        if (slot < 0) {
            options.dataPath = std::string(*value);
            continue;
        }
        // A 記号番号 in any condition is read as the window's boxes read it: bank 9900 and its
        // branch; one that cannot be is a usage error that says why.
        const YuchoReading reading = ReadYuchoAccount(*value);
        if (reading.IsYucho() && !reading.account) {
            return UsageError(std::string(name) + ": " + reading.problem);
        }
        if (reading.account) {
            options.yucho = reading.account;
            continue;
        }
        std::string problem;
        const std::optional<std::string> entered =
            EnterOption(name, *value, slot == 1 || slot == 3, raw, problem);
        if (!entered) {
            return UsageError(problem);
        }
        options.conditions.*ConditionFields[slot] = *entered;
    }
    if (options.yucho) {
        options.conditions =
            SearchConditions{std::string(YuchoBankCode), {}, options.yucho->branchCode, {}};
    }
    return std::nullopt;
}

// Each gone code on a line of its own: the history's fourteen fields and what the window says of
// it, separated by TABs.
void PrintHistory(Output& out, const std::vector<GoneCode>& history) {
    for (const GoneCode& gone : history) {
        for (const std::string* field :
             {&gone.bankCode, &gone.bankName, &gone.branchCode, &gone.branchName,
              &gone.bankWrittenName, &gone.branchWrittenName, &gone.firstListed, &gone.lastListed,
              &gone.successorBankCode, &gone.successorBranchCode, &gone.successorBankName,
              &gone.successorBranchName, &gone.certainty, &gone.evidence}) {
            out.Cp932Text(*field);
            out.Byte('\t');
        }
        out.Cp932Text(DescribeGoneCode(gone));
        out.Byte('\n');
    }
}

int Run(int argc, char** argv) {
    Options options;
    if (const auto status = ParseOptions(argc, argv, options)) {
        return *status;
    }
    Output out;
    if (options.help) {
        out.Plain(Usage);
        out.Flush();
        return 0;
    }
    const std::string dataPath = options.dataPath ? *options.dataPath : DataFilePath();
    if (options.version) {
        out.Plain(VersionText(dataPath));
        out.Flush();
        return 0;
    }
    const RowReceiver print = [&](int, const ResultRow& row) {
        out.Cp932Text(row.bankCode);
        out.Byte('\t');
        out.Cp932Text(row.bankName);
        out.Byte('\t');
        out.Cp932Text(row.branchCode);
        out.Byte('\t');
        out.Cp932Text(row.branchName);
        // Always six columns with --written, empty where the line has no written names, so a
        // script can count on them.
        if (options.written) {
            out.Byte('\t');
            out.Cp932Text(row.bankWrittenName);
            out.Byte('\t');
            out.Cp932Text(row.branchWrittenName);
        }
        if (options.yucho) {
            out.Byte('\t');
            out.Plain(options.yucho->accountType);
            out.Byte('\t');
            out.Plain(options.yucho->accountNumber);
        }
        out.Byte('\n');
    };
    const SearchConditions& typed = options.conditions;
    if (options.history && typed.bankCode.empty() && typed.bankName.empty() &&
        typed.branchCode.empty() && typed.branchName.empty()) {
        PrintHistory(out, LookUpHistory(HistoryFilePath(dataPath), typed, false));
        out.Flush();
        return 0;
    }
    int found = 0;
    try {
        // Names in capitals are first searched as written (the directory holds JR, UFJ, DANDAN);
        // when that finds nothing, the words that read as romaji are searched as kana, as the
        // window does.
        found = RunSearch(dataPath, options.conditions, print);
        if (found == 0 && !options.raw) {
            if (const auto asKana = NamesInCapitalsAsKana(options.conditions)) {
                found = RunSearch(dataPath, *asKana, print);
            }
        }
    } catch (const SearchError& error) {
        // The rows before the failure go out first, then its message, naming the tool and the
        // file as a script's log needs them.
        out.Flush();
        return Failure(FileLabel(dataPath) + Cp932ToUtf8(WithFullStop(error.what())));
    } catch (const std::bad_alloc&) {
        // A line longer than the memory left; the rows before it are kept all the same.
        out.Flush();
        return Failure(FileLabel(dataPath) + "メモリが足りません");
    }
    if (found == 0 && options.history) {
        PrintHistory(out, LookUpHistory(HistoryFilePath(dataPath), typed));
    }
    out.Flush();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const ToolStreams streams;
    Utf8CommandLine commandLine(argc, argv);
    try {
        return Run(commandLine.Count(), commandLine.Arguments());
    } catch (const OutputError& error) {
        return OutputFailure(error);
    } catch (const std::exception& error) {
        return Failure(error.what());
    } catch (...) {
        return Failure("予期しない失敗です");
    }
}
