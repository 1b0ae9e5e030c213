// The importer's --history: the history of gone codes, made from the data's past releases.

#include "tools/HistoryTool.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "import/BuildHistory.h"
#include "import/Fetch.h"
#include "import/ImportError.h"
#include "import/ImportSource.h"
#include "import/TargetFile.h"
#include "text/TerminalText.h"
#include "tools/ToolIo.h"

namespace {

// Builds one history file from a series of releases. The release paths come from the command line
// or from a download; each is read in turn and paired with its date, and the whole series goes to
// BuildHistory. The target is written only after every release has been read and the history
// built. Errors end as a message on stderr and a non-zero exit status.
void WriteSafe(std::FILE* stream, std::string_view utf8) {
    const std::string out = TerminalText(utf8, true);
    // Written by length and not as a format string, so a % in a path or message prints as it
    // stands.
    std::fwrite(out.data(), 1, out.size(), stream);
}

int Fail(const std::string& message) {
    WriteSafe(stderr, "mitsuketarou-import: " + message + "\n");
    return 1;
}

}  // namespace

// arguments[0] is the output file and the releases follow it. Returns 2 for wrong usage, 1 for a
// failure and 0 on success.
int RunHistoryImport(int count, char** arguments) {
    // --fetch: every release the npm registry keeps, each checked against its integrity.
    const bool fetch = count == 2 && std::string_view(arguments[1]) == "--fetch";
    // OUT with two releases makes a count of 3; OUT --fetch is the one accepted form with 2, so
    // OUT and a single release ends here.
    if (count < 3 && !fetch) {
        WriteSafe(stderr,
                  "mitsuketarou-import: --history には、書き込む履歴ファイルと 2 つ以上の版を"
                  "指定してください\n"
                  "使い方: mitsuketarou-import --history OUT (--fetch | RELEASE...)\n");
        return 2;
    }
    const std::string target = arguments[0];
    if (target.empty()) {
        return Fail("--history の書き込み先が空です");
    }
    try {
        // Declared outside the if, so the download object lives on while the loop below reads its
        // paths.
        std::unique_ptr<FetchedReleases> fetched;
        // With --fetch this first holds the option itself, until the fetched paths replace it.
        std::vector<std::string> paths(arguments + 1, arguments + count);
        if (fetch) {
            fetched = std::make_unique<FetchedReleases>(
                RegistryAddress(std::getenv("MITSUKETAROU_REGISTRY")),
                [](std::size_t done, std::size_t total) {
                    if (StandardErrorIsTerminal()) {
                        std::fprintf(stderr, "\r\033[Kダウンロード中… 版 %zu / %zu", done, total);
                    }
                });
            if (StandardErrorIsTerminal()) {
                std::fputs("\r\033[K", stderr);
            }
            paths = fetched->Paths();
        }
        std::vector<HistoryRelease> releases;
        for (const std::string& path : paths) {
            ImportSource source = ReadImportSource(path);
            // Taken before source is moved into the list.
            std::string date = ReleaseDate(source.description);
            if (source.banks.empty()) {
                return Fail(path + ": 銀行が 1 件もありません。" + target + " はそのままです");
            }
            releases.push_back(HistoryRelease{std::move(date), std::move(source)});
        }
        const HistoryFile history = BuildHistory(std::move(releases));
        // Such records are reported but do not stop the run.
        for (const std::string& problem : history.problems.Listed()) {
            WriteSafe(stderr, "mitsuketarou-import: 履歴に入れられない記録: " + problem + "\n");
        }
        // With 23 problems of which 20 are listed, this reports 3 more.
        if (history.problems.Count() > history.problems.Listed().size()) {
            WriteSafe(stderr, "mitsuketarou-import: ほか " +
                                  std::to_string(history.problems.Count() -
                                                 history.problems.Listed().size()) +
                                  " 件\n");
        }
        WriteDirectoryFile(target, history.bytes);
        WriteSafe(stdout, "履歴: 版 " + std::to_string(paths.size()) + "、なくなった銀行 " +
                              std::to_string(history.goneBanks) + " 件、支店 " +
                              std::to_string(history.goneBranches) + " 件 (行き先の分かるもの " +
                              std::to_string(history.withSuccessor) +
                              " 件)\n書き込み先: " + target + "\n");
        // Buffered output may fail only at the flush; the status is then 1 although the target is
        // already written.
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const std::bad_alloc&) {
        // Stands before the std::exception handler, which would otherwise catch it too.
        return Fail("メモリが足りないので履歴を作れません。" + target + " はそのままです");
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
}
