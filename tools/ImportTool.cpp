// mitsuketarou-import: turns the zengin-code open data into the BankData.csv the window searches.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "import/BuildDirectory.h"
#include "import/CompareDirectories.h"
#include "import/Fetch.h"
#include "import/ImportSource.h"
#include "import/SourceCsv.h"
#include "import/TargetFile.h"
#include "search/DataFile.h"
#include "text/Cp932.h"
#include "text/TerminalText.h"
#include "tools/HistoryTool.h"
#include "tools/ToolIo.h"

namespace {

// Parses the command line, builds the new directory in memory, reports how it differs from the
// current target, and only then replaces that file. Control runs straight through main:
// ReadImportSource, BuildDirectory, ReadCurrentDirectory and CompareDirectories feed ChangeReport
// and ShrinkRefusal, and WriteDirectoryFile comes after each check has passed. The report goes to
// standard output, progress and failures to standard error. The report must reach standard output
// before the target is touched, so the flush check stands ahead of the write.
constexpr int ExitFailure = 1;
// Returned for a command line that cannot be used, before the source is opened.
constexpr int ExitUsage = 2;

constexpr std::string_view Usage =
    "使い方: mitsuketarou-import [--dry-run] [--allow-shrink] SOURCE [TARGET]\n"
    "        mitsuketarou-import [--dry-run] [--allow-shrink] --fetch [TARGET]\n"
    "        mitsuketarou-import --history OUT (--fetch | RELEASE...)\n"
    "\n"
    "zengin-code の銀行・支店データから、ミツケタロウが探す BankData.csv を作ります。\n"
    "\n"
    "  SOURCE          zengin-code のパッケージ (zengin-code-*.tgz)、その展開先のフォルダー、\n"
    "                  data/banks.json と data/branches/ のある source-data のフォルダー、\n"
    "                  または BankData.csv の形のファイル (名前が .csv で終わるもの。表計算\n"
    "                  ソフトが保存したものも、もとの形に直して書きます)\n"
    "  --fetch         npm のレジストリから zengin-code の最新版をダウンロードし、レジストリの\n"
    "                  示す SHA-512 (integrity) と合うことを確かめてから取り込みます。\n"
    "                  レジストリは https://registry.npmjs.org (環境変数 MITSUKETAROU_REGISTRY\n"
    "                  で社内のミラーなどに変えられます)。npm は要りません\n"
    "  TARGET          書き込む BankData.csv (既定: このプログラムと同じフォルダーの\n"
    "                  BankData.csv)。リンクならリンク先を書き換えます\n"
    "  --dry-run       確かめて数え、いまの TARGET との違いを示すだけで、何も書き込みません\n"
    "  --allow-shrink  記録がいまの TARGET の 90 % より少なくなっても (比べられなくても)\n"
    "                  置き換えます。違いを確かめてから使ってください\n"
    "  --history       過去の版 (RELEASE、2 つ以上) から、なくなった銀行・支店コードの履歴\n"
    "                  (BankHistory.csv) を作って OUT に書き込みます。--fetch なら、レジストリに\n"
    "                  ある版をすべてダウンロードし、それぞれ SHA-512 を確かめて使います\n"
    "  --help          この説明を表示します\n"
    "  --version       版を表示します\n"
    "\n"
    "どれか 1 件でも取り込めない記録があれば、何も書き込まずに終了コード 1 で終わります。\n"
    "銀行や支店が 1 件もないとき、記録がいまの TARGET の 90 % に足りないときも同じです。\n"
    "終了コード: 0 成功、1 取り込みの失敗、2 指定の誤り\n";

// Writes utf8 with every control character but the line feed shown as U+FFFD, so text from the
// source can never drive a terminal.
void WriteSafe(std::FILE* stream, std::string_view utf8) {
    const std::string out = TerminalText(utf8, true);
    std::fwrite(out.data(), 1, out.size(), stream);
}

int UsageError(const std::string& problem) {
    // The problem may quote an argument, so it goes through WriteSafe; the usage text is a
    // constant and is written as it is.
    WriteSafe(stderr, "mitsuketarou-import: " + problem + "\n\n");
    std::fwrite(Usage.data(), 1, Usage.size(), stderr);
    return ExitUsage;
}

// A name field of the directory for the report: UTF-8, of readable length.
std::string ShownName(const std::string& cp932) {
    // Decoded before it is shortened, so Abridged works on UTF-8 and not on CP932 bytes.
    return Abridged(Cp932ToUtf8(cp932));
}

// Each name brings its own leading space, so callers append the result straight after the codes, a
// colon or an arrow; empty names leave no gap.
std::string ShownNames(const DirectoryRecord& record) {
    std::string names;
    for (const std::string& name : record.names) {
        if (!name.empty()) {
            names += ' ';
            names += ShownName(name);
        }
    }
    return names;
}

std::string ShownCodes(const DirectoryRecord& record) {
    return Abridged(Cp932ToUtf8(record.bankCode)) + " " + Abridged(Cp932ToUtf8(record.branchCode));
}

// The heading and the listed records of one kind of change, with how many more there are.
template <typename Record, typename Show>
std::string ChangeList(const char* heading, std::size_t count, const std::vector<Record>& listed,
                       Show show) {
    // A kind without changes adds nothing to the report, not even its heading.
    if (count == 0) {
        return {};
    }
    std::string text = std::string("  ") + heading + " " + std::to_string(count) + " 件:\n";
    for (const Record& record : listed) {
        text += "    " + show(record) + "\n";
    }
    // count is the full number and listed may hold fewer: with 25 changes and 20 listed, the last
    // line says 5 more.
    if (count > listed.size()) {
        text += "    ほか " + std::to_string(count - listed.size()) + " 件\n";
    }
    return text;
}

// What the new file changes against the current one, record by record.
std::string ChangeReport(const CurrentDirectory& current, const DirectoryChanges& changes) {
    // The order matters: the figures in changes mean something only once the current file both
    // exists and was read.
    if (!current.exists) {
        return "いまの TARGET はありません (新しく作ります)\n";
    }
    if (!current.read) {
        return "いまの TARGET とは比べていません: " + current.reason + "\n";
    }
    std::string report = "いまの TARGET との違い: 記録 " + std::to_string(changes.currentRecords) +
                         " 件 → " + std::to_string(changes.newRecords) + " 件";
    if (changes.added + changes.removed + changes.renamed == 0) {
        return report + "、変わった記録はありません\n";
    }
    report += "、追加 " + std::to_string(changes.added) + " 件、削除 " +
              std::to_string(changes.removed) + " 件、名前の変更 " +
              std::to_string(changes.renamed) + " 件\n";
    const auto whole = [](const DirectoryRecord& record) {
        return ShownCodes(record) + ShownNames(record);
    };
    report += ChangeList("追加", changes.added, changes.addedListed, whole);
    report += ChangeList("削除", changes.removed, changes.removedListed, whole);
    report += ChangeList("名前の変更", changes.renamed, changes.renamedListed,
                         [](const RenamedRecord& record) {
                             // The codes are shown once, from the old record, followed by the old
                             // and the new names.
                             return ShownCodes(record.before) + ":" + ShownNames(record.before) +
                                    " →" + ShownNames(record.after);
                         });
    return report;
}

// Why the current file may not be replaced without --allow-shrink, or nothing.
std::optional<std::string> ShrinkRefusal(const CurrentDirectory& current,
                                         const DirectoryChanges& changes) {
    constexpr std::string_view HowToAccept =
        "\n違いを確かめて、それでも置き換えるときは --allow-shrink を付けて実行してください";
    // A file that exists but could not be read counts as a possible shrink, because nothing shows
    // how many records would be lost. A missing target passes both tests, so a first import needs
    // no option.
    if (current.exists && !current.read) {
        return "いまの TARGET と比べられないので、何も書き込んでいません (" + current.reason + ")" +
               std::string(HowToAccept);
    }
    if (current.exists && Shrinks(changes)) {
        return "新しい記録 (" + std::to_string(changes.newRecords) +
               " 件) が、いまの TARGET の記録 (" + std::to_string(changes.currentRecords) +
               " 件) の " + std::to_string(MinKeptPercent) +
               " % に足りません。データが欠けているおそれがあるので、何も書き込んでいません" +
               std::string(HowToAccept);
    }
    return std::nullopt;
}

// A size for the download's progress, in the units a user reads: "0.7 MB", "640 KB"; an
// unknown size (0) as "?".
std::string Megabytes(std::uint64_t bytes) {
    if (bytes == 0) {
        return "?";
    }
    char text[32];
    if (bytes < 1000 * 1000) {
        std::snprintf(text, sizeof text, "%.0f KB", static_cast<double>(bytes) / 1000);
    } else {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1000 / 1000);
    }
    return text;
}

// Whether everything written to standard output so far has reached it; errno says why not.
bool OutputWritten() {
    // The flush pushes out what is still buffered; ferror also catches a write that failed
    // earlier, which a later successful flush would not show.
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

struct Options {
    bool dryRun = false;
    bool allowShrink = false;
    bool help = false;
    bool version = false;
    bool fetch = false;
    std::optional<std::string> source;
    std::optional<std::string> target;
};

// Reads the command line into options; returns the exit status when it ends the program.
std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            options.help = true;
            return std::nullopt;
        }
        if (!optionsEnded && arg == "--version") {
            options.version = true;
            return std::nullopt;
        }
        if (!optionsEnded && arg == "--dry-run") {
            options.dryRun = true;
        } else if (!optionsEnded && arg == "--allow-shrink") {
            options.allowShrink = true;
        } else if (!optionsEnded && arg == "--fetch") {
            options.fetch = true;
        } else if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.starts_with("-") && arg.size() > 1) {
            return UsageError("知らない指定です: " + std::string(arg));
        } else if (!options.source) {
            options.source = arg;
        } else if (!options.target) {
            options.target = arg;
        } else {
            return UsageError("引数が多すぎます: " + std::string(arg));
        }
    }
    // With --fetch the registry is the source, and the one name given is the target.
    if (options.fetch && options.target) {
        return UsageError("--fetch には SOURCE を指定しません: " + *options.source);
    }
    if (options.fetch && options.source) {
        options.target = std::move(options.source);
        options.source.reset();
    }
    if (!options.source && !options.fetch) {
        return UsageError("SOURCE を指定してください");
    }
    if (options.fetch) {
        if (options.target && options.target->empty()) {
            return UsageError("TARGET が空です");
        }
        return std::nullopt;
    }
    // An empty argument (an unset variable in a script) names no file: without this check an
    // empty TARGET is written as a temporary file and then fails with a message about "".
    if (options.source->empty() || (options.target && options.target->empty())) {
        return UsageError(options.source->empty() ? "SOURCE が空です" : "TARGET が空です");
    }
    return std::nullopt;
}

int Run(int argc, char** argv) {
    Options options;
    // The history of gone codes is made from many releases, with options of its own.
    if (argc >= 2 && std::string_view(argv[1]) == "--history") {
        return RunHistoryImport(argc - 2, argv + 2);
    }
    if (const auto status = ParseOptions(argc, argv, options)) {
        return *status;
    }
    if (options.help) {
        std::fwrite(Usage.data(), 1, Usage.size(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs("mitsuketarou-import " MITSUKETAROU_VERSION "\n", stdout);
        return 0;
    }
    if (!options.target) {
        options.target = DataFilePath();
        if (options.target->empty()) {
            WriteSafe(stderr,
                      "mitsuketarou-import: このプログラムの場所が分からないので、TARGET を"
                      "指定してください\n");
            return ExitFailure;
        }
    }

    const bool terminal = StandardErrorIsTerminal();
    const auto started = std::chrono::steady_clock::now();
    const auto fail = [terminal](const std::string& message) {
        if (terminal) {
            std::fputs("\r\033[K", stderr);
        }
        WriteSafe(stderr, "mitsuketarou-import: " + message + "\n");
        return ExitFailure;
    };
    const auto reportLost = [&](int cause, const std::string& state) {
        return fail("報告を標準出力に書けません (" + std::string(std::strerror(cause)) + ")。" +
                    state);
    };
    try {
        // The fetched package lives in a temporary folder of its own until the import ends.
        std::optional<FetchedPackage> fetched;
        std::string shownSource = options.source.value_or("");
        if (options.fetch) {
            const std::string registry = RegistryAddress(std::getenv("MITSUKETAROU_REGISTRY"));
            if (terminal) {
                WriteSafe(stderr, "レジストリに問い合わせ中… (" + registry + ")");
            }
            std::uint64_t shown = 0;
            const auto downloading = [terminal, &shown](std::uint64_t received,
                                                        std::uint64_t total) {
                if (terminal && received != shown) {
                    shown = received;
                    std::fputs(("\r\033[Kダウンロード中… " + Megabytes(received) + " / " +
                                Megabytes(total))
                                   .c_str(),
                               stderr);
                }
            };
            fetched.emplace(registry, downloading);
            options.source = fetched->Path();
            shownSource = fetched->Release().tarball;
            if (terminal) {
                std::fputs("\r\033[K", stderr);
            }
            WriteSafe(stdout, "ダウンロード: " + std::string(FetchedPackageName) + " " +
                                  fetched->Release().version + " (" + shownSource + "、" +
                                  std::to_string(fetched->Size()) +
                                  " バイト、SHA-512 はレジストリの示すとおりです)\n");
        }
        if (terminal) {
            std::fputs("読み込み中…", stderr);
        }
        const ImportSource input = ReadImportSource(*options.source);
        const auto progress = [terminal](std::size_t done, std::size_t total) {
            if (terminal) {
                std::fprintf(stderr, "\r\033[K確認中… 銀行 %zu / %zu", done, total);
            }
        };
        const Directory directory = BuildDirectory(input, progress);
        const CurrentDirectory current = ReadCurrentDirectory(*options.target);
        RefuseUnlessDirectory(current, *options.target);
        // A file a spreadsheet saved (codes without their zeros, UTF-8) is compared by its records.
        const DirectoryChanges changes =
            CompareDirectories(CanonicalDirectory(current.bytes), directory.bytes);
        if (terminal) {
            std::fputs("\r\033[K", stderr);
        }
        WriteSafe(stdout, "読み込み元: " + input.description + " (" + shownSource + ")\n");
        std::printf("銀行 %zu 件、支店 %zu 件\n", directory.bankCount, directory.branchCount);
        WriteSafe(stdout, ChangeReport(current, changes));
        const std::optional<std::string> refusal = ShrinkRefusal(current, changes);
        if (refusal && !options.allowShrink) {
            std::fflush(stdout);
            return fail(*refusal);
        }
        if (refusal) {
            std::puts("--allow-shrink: 記録が減っても置き換えます");
        }
        // The report is what a dry run is for, and what an operator reads before accepting a
        // shrink: without it nothing is written.
        if (options.dryRun) {
            WriteSafe(stdout,
                      "確認のみ (--dry-run): " + *options.target + " には書き込んでいません\n");
        }
        if (!OutputWritten()) {
            const int cause = errno;
            return reportLost(cause, options.dryRun ? "" : *options.target + " はそのままです");
        }
        if (options.dryRun) {
            return 0;
        }
        WriteDirectoryFile(*options.target, directory.bytes);
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        WriteSafe(stdout, "書き込み先: " + *options.target + " (" +
                              std::to_string(directory.bytes.size()) + " バイト、" +
                              std::to_string(elapsed.count()) + " ミリ秒)\n");
        if (!OutputWritten()) {
            const int cause = errno;
            return reportLost(cause, *options.target + " は書き換えました");
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return fail("メモリが足りないので取り込めません。" + *options.target + " はそのままです");
    } catch (const std::exception& error) {
        // ImportError, and what the file system refuses on the way (a folder that cannot be
        // looked into, a link that loops): each ends with its message, never an abort.
        return fail(error.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const ToolStreams streams;
    Utf8CommandLine commandLine(argc, argv);
    RemoveTemporaryFileOnSignals();
    return Run(commandLine.Count(), commandLine.Arguments());
}
