// npm's package archives read with libarchive.

#include "import/PackageArchive.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

#include "import/ImportError.h"

namespace {

// libarchive's failure in the words the reader for Windows uses (PackageArchiveReason), so that
// a broken archive gives one message on every system.
std::string Reason(archive* reader) {
    const char* text = archive_error_string(reader);
    const std::string_view message = text != nullptr ? text : "";
    return message.empty() || message.find("runcated") != std::string_view::npos
               ? PackageArchiveReason::Truncated
               : PackageArchiveReason::Damaged;
}

}  // namespace

PackageFiles ReadPackageArchive(const std::string& path) {
    const std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(),
                                                                        archive_read_free);
    if (!reader) {
        throw ImportError("アーカイブを読む準備ができません");
    }
    std::error_code error;
    if (std::filesystem::file_size(path, error) == 0 && !error) {
        throw ImportError(PackageOpenMessage(path, PackageArchiveReason::Empty));
    }
    // npm packs a gzip-compressed tar and nothing else, and the reader for Windows reads gzip
    // alone. With every format allowed, any text file (banks.json, zengin-data.js named by
    // mistake) reads as an mtree list and fails with a message about mtree keywords.
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_filename(reader.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK) {
        // The file itself cannot be opened, or its bytes are no tar.
        const bool opens = std::ifstream(path, std::ios::binary).good();
        throw ImportError(
            PackageOpenMessage(path, opens ? PackageArchiveReason::NotTar : "開けません"));
    }
    PackageFiles files;
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        const std::string fullName =
            archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
        // Nothing in a package comes near the bound; a member past it is refused before a byte
        // of it is unpacked, whether the import needs it or not.
        if (archive_entry_size_is_set(entry) != 0 && archive_entry_size(entry) > 0 &&
            static_cast<std::uintmax_t>(archive_entry_size(entry)) > MaxInputBytes) {
            throw TooLarge(path + ":" + Abridged(fullName),
                           static_cast<std::uintmax_t>(archive_entry_size(entry)));
        }
        // npm puts everything under one top folder ("package/"), whatever it is called.
        std::string_view name = fullName;
        const auto slash = name.find('/');
        if (slash == name.npos || archive_entry_filetype(entry) != AE_IFREG) {
            continue;
        }
        name.remove_prefix(slash + 1);
        const bool isData = name == "lib/zengin-data.js";
        if (!isData && name != "package.json") {
            continue;
        }
        bool& seen = isData ? files.hasData : files.hasPackageJson;
        // tar lets a name come twice (the later one wins when unpacked); which one npm meant
        // cannot be told, so such a package is not read.
        if (seen) {
            throw ImportError(path + " には " + std::string(name) +
                              " が二つあります (壊れたパッケージです)");
        }
        seen = true;
        if (archive_entry_sparse_count(entry) > 0) {
            throw ImportError(SparseMemberMessage(path, std::string(name)));
        }
        std::string& into = isData ? files.data : files.packageJson;
        char buffer[64 * 1024];
        la_ssize_t got = 0;
        while ((got = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0) {
            if (into.size() + static_cast<std::size_t>(got) > MaxInputBytes) {
                throw TooLarge(path + ":" + Abridged(fullName),
                               into.size() + static_cast<std::size_t>(got));
            }
            into.append(buffer, static_cast<std::size_t>(got));
        }
        if (got < 0) {
            throw ImportError(PackageReadMessage(path, Reason(reader.get())));
        }
    }
    if (status != ARCHIVE_EOF) {
        throw ImportError(PackageReadMessage(path, Reason(reader.get())));
    }
    return files;
}
