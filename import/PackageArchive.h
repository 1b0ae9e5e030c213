#pragma once

#include <string>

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
