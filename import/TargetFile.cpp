#include "import/TargetFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "import/ImportError.h"
#include "import/ImportSystem.h"
#include "import/SourceCsv.h"
#include "import/Utf8Path.h"

namespace fs = std::filesystem;

std::string ResolveTarget(const std::string& target) {
    // As many links as the system itself follows in one path.
    constexpr int MaxLinks = 40;
    fs::path path = Utf8Path(target);
    for (int links = 0;; ++links) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error))) {
            // A link that someone else made, or one to someone else's file, could make this
            // import (run as root, say) overwrite a file it was never meant to touch.
            if (links > 0 && !OwnedByUserOrRoot(path)) {
                throw ImportError(target + " のリンク先 " + path.string() +
                                  " は、実行しているユーザーのものでも root のものでもないので、"
                                  "書き込みません。何も書き込んでいません");
            }
            return path.string();
        }
        if (!OwnedByUserOrRoot(path)) {
            throw ImportError("リンク " + path.string() +
                              " は、実行しているユーザーのものでも root のものでもないので、"
                              "たどって書き込みません。何も書き込んでいません");
        }
        if (links == MaxLinks) {
            throw ImportError(target + " のリンクをたどりきれません (" + std::strerror(ELOOP) +
                              ")");
        }
        const fs::path next = fs::read_symlink(path, error);
        if (error) {
            throw ImportError(target + " のリンク先が分かりません: " + error.message());
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
}

void RefuseUnlessDirectory(const CurrentDirectory& current, const std::string& target) {
    if (!current.read) {
        return;
    }
    if (const auto why = NotADirectory(current.bytes)) {
        throw ImportError(
            ResolveTarget(target) +
            " は銀行・支店の一覧 (BankData.csv) として読めないので、置き換えません (" + *why +
            ")。何も書き込んでいません");
    }
}
