#include "import/TargetFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "import/ImportError.h"
#include "import/Utf8Path.h"

namespace fs = std::filesystem;

std::string ResolveTarget(const std::string& target) {
    // As many links as the system itself follows in one path.
    constexpr int MaxLinks = 40;
    fs::path path = Utf8Path(target);
    for (int links = 0;; ++links) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error))) {
            return path.string();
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
