// mitsuketarou-import: turns the zengin-code open data into the BankData.csv the window searches.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "search/DataFile.h"
#include "text/Cp932.h"
#include "text/TerminalText.h"
#include "tools/DirectoryImport.h"

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

constexpr std::string_view Usage =
    "使い方: mitsuketarou-import [--dry-run] SOURCE [TARGET]\n"
    "\n"
    "zengin-code の銀行・支店データから、ミツケタロウが探す BankData.csv を作ります。\n"
    "\n"
    "  SOURCE     npm pack で得た zengin-code-*.tgz、その展開先のフォルダー、\n"
    "             または data/banks.json と data/branches/ のある source-data のフォルダー\n"
    "  TARGET     書き込む BankData.csv (既定: このプログラムと同じフォルダーの BankData.csv)\n"
    "  --dry-run  確かめて数えるだけで、何も書き込みません\n"
    "  --help     この説明を表示します\n"
    "\n"
    "どれか 1 件でも取り込めない記録があれば、何も書き込まずに終了コード 1 で終わります。\n"
    "終了コード: 0 成功、1 取り込みの失敗、2 指定の誤り\n";

// Writes utf8 with every control character but the line feed shown as U+FFFD, so text from the
// source can never drive a terminal.
void WriteSafe(std::FILE* stream, std::string_view utf8) {
    const std::string out = TerminalText(utf8, true);
    std::fwrite(out.data(), 1, out.size(), stream);
}

int UsageError(const std::string& problem) {
    WriteSafe(stderr, "mitsuketarou-import: " + problem + "\n\n");
    std::fwrite(Usage.data(), 1, Usage.size(), stderr);
    return ExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    bool dryRun = false;
    std::optional<std::string> source;
    std::optional<std::string> target;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            std::fwrite(Usage.data(), 1, Usage.size(), stdout);
            return 0;
        }
        if (!optionsEnded && arg == "--dry-run") {
            dryRun = true;
        } else if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.starts_with("-") && arg.size() > 1) {
            return UsageError("知らない指定です: " + std::string(arg));
        } else if (!source) {
            source = arg;
        } else if (!target) {
            target = arg;
        } else {
            return UsageError("引数が多すぎます: " + std::string(arg));
        }
    }
    if (!source) {
        return UsageError("SOURCE を指定してください");
    }
    // An empty argument (an unset variable in a script) names no file: without this check an
    // empty TARGET is written as a temporary file and then fails with a message about "".
    if (source->empty() || (target && target->empty())) {
        return UsageError(source->empty() ? "SOURCE が空です" : "TARGET が空です");
    }
    if (!target) {
        target = DataFilePath();
        if (target->empty()) {
            WriteSafe(stderr,
                      "mitsuketarou-import: このプログラムの場所が分からないので、TARGET を"
                      "指定してください\n");
            return ExitFailure;
        }
    }

    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    const auto started = std::chrono::steady_clock::now();
    try {
        if (terminal) {
            std::fputs("読み込み中…", stderr);
        }
        const ImportSource input = ReadImportSource(*source);
        const auto progress = [terminal](std::size_t done, std::size_t total) {
            if (terminal) {
                std::fprintf(stderr, "\r\033[K確認中… 銀行 %zu / %zu", done, total);
            }
        };
        const Directory directory = BuildDirectory(input, progress);
        if (terminal) {
            std::fputs("\r\033[K", stderr);
        }
        WriteSafe(stdout, "読み込み元: " + input.description + " (" + *source + ")\n");
        std::printf("銀行 %zu 件、支店 %zu 件\n", directory.bankCount, directory.branchCount);
        if (dryRun) {
            WriteSafe(stdout, "確認のみ (--dry-run): " + *target + " には書き込んでいません\n");
            return 0;
        }
        WriteDirectoryFile(*target, directory.bytes);
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        WriteSafe(stdout, "書き込み先: " + *target + " (" + std::to_string(directory.bytes.size()) +
                              " バイト、" + std::to_string(elapsed.count()) + " ミリ秒)\n");
        return 0;
    } catch (const std::exception& error) {
        // ImportError, and what the file system or the memory refuses on the way (a folder that
        // cannot be looked into, a link that loops): each ends with its message, never an abort.
        if (terminal) {
            std::fputs("\r\033[K", stderr);
        }
        WriteSafe(stderr, std::string("mitsuketarou-import: ") + error.what() + "\n");
        return ExitFailure;
    }
}
