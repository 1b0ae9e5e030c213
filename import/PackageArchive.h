#pragma once

#include <string>
#include <string_view>

/// The files of an npm package archive that the import needs, by their path inside the package.
struct PackageFiles {
    /// package/package.json, empty when the package has none.
    std::string packageJson;
    /// package/lib/zengin-data.js.
    std::string data;
    /// Whether the package holds package.json at all.
    bool hasPackageJson = false;
    /// Whether the package holds lib/zengin-data.js at all.
    bool hasData = false;
};

/// Reads the compressed tar that npm packs (.tgz) at path (UTF-8 on Windows). Throws ImportError
/// when it is not one, cannot be read, holds one of the two files twice or a member larger than
/// MaxInputBytes.
PackageFiles ReadPackageArchive(const std::string& path);

/// Why an archive cannot be read, in the words both readers (libarchive's and the one for Windows)
/// use, so that one archive gives one message on every system.
namespace PackageArchiveReason {
/// The bytes are no tar, compressed with gzip or not at all.
inline constexpr const char* NotTar = "tar ではありません";
/// The file is empty.
inline constexpr const char* Empty = "空のファイルです";
/// The archive breaks off.
inline constexpr const char* Truncated = "途中で終わっています";
/// A header, a pax record or the compressed data is broken.
inline constexpr const char* Damaged = "壊れています";
}  // namespace PackageArchiveReason

/// The message for a file at path that is no package archive at all.
inline std::string PackageOpenMessage(const std::string& path, std::string_view reason) {
    return path + " をパッケージとして開けません: " + std::string(reason) +
           "\n(npm pack で得た zengin-code-*.tgz か、その展開先のフォルダーを指定してください)";
}

/// The message for an archive at path that stops being readable.
inline std::string PackageReadMessage(const std::string& path, std::string_view reason) {
    return path + " を読めません: " + std::string(reason);
}

/// The message for a file the import needs (inside the package) stored as a sparse file, with
/// holes, which npm never packs.
inline std::string SparseMemberMessage(const std::string& path, const std::string& inside) {
    return path + " の " + inside +
           " は穴のあるファイル (sparse) なので読めません (壊れたパッケージです)";
}
