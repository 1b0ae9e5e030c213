// npm's package archives read with libarchive.

#include "import/PackageArchive.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "import/ImportError.h"

PackageFiles ReadPackageArchive(const std::string& path) {
    const std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(),
                                                                        archive_read_free);
    if (!reader) {
        throw ImportError("アーカイブを読む準備ができません");
    }
    // npm packs a compressed tar and nothing else. With every format allowed, any text file
    // (banks.json, zengin-data.js named by mistake) reads as an mtree list and fails with a
    // message about mtree keywords.
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_filename(reader.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK) {
        throw ImportError(path +
                          " をパッケージとして開けません: " + archive_error_string(reader.get()) +
                          "\n(npm pack で得た zengin-code-*.tgz か、その展開先のフォルダーを"
                          "指定してください)");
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
            throw ImportError(path + " を読めません: " + archive_error_string(reader.get()));
        }
    }
    if (status != ARCHIVE_EOF) {
        throw ImportError(path + " を読めません: " + archive_error_string(reader.get()));
    }
    return files;
}
