// The two package readers, libarchive's (Linux) and the zlib one (Windows, built here a second
// time under another name), on one table of crafted archives: each archive gives both the same
// files, or the same refusal. Some archives say what that must be.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "import/ImportError.h"
#include "import/PackageArchive.h"
#include "tests/common/CraftedArchives.h"
#include "tests/common/TempDir.h"

PackageFiles ReadPackageArchiveWithZlib(const std::string& path);

namespace {

// What a reader made of an archive: the two files, or its message.
struct Outcome {
    bool hasData = false;
    std::string data;
    bool hasPackageJson = false;
    std::string packageJson;
    std::string refusal;

    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    if (!o.refusal.empty()) {
        return out << "refused: " << o.refusal;
    }
    return out << "data " << (o.hasData ? o.data.substr(0, 200) : "(none)") << ", package.json "
               << (o.hasPackageJson ? o.packageJson : "(none)");
}

template <typename Reader>
Outcome Read(Reader reader, const std::string& path, double* seconds = nullptr) {
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    try {
        const PackageFiles files = reader(path);
        outcome = {files.hasData, files.data, files.hasPackageJson, files.packageJson, {}};
    } catch (const ImportError& error) {
        outcome.refusal = error.what();
    }
    if (seconds != nullptr) {
        *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return outcome;
}

TEST(ArchiveReaders, EveryCraftedArchiveReadsTheSameWithBoth) {
    TempDir dir;
    std::map<std::string, Outcome> outcomes;
    for (const crafted::Archive& archive : crafted::Archives(true)) {
        const std::string path = dir.Write(archive.name, archive.bytes);
        double libarchiveSeconds = 0;
        double zlibSeconds = 0;
        const Outcome linux = Read(ReadPackageArchive, path, &libarchiveSeconds);
        const Outcome windows = Read(ReadPackageArchiveWithZlib, path, &zlibSeconds);
        EXPECT_EQ(windows, linux) << archive.name;
        outcomes[archive.name] = linux;
        if (archive.name.starts_with("three-gigabytes")) {
            std::printf(
                "3 GB of zeros after the end block: libarchive %.3f s, zlib reader %.3f s\n",
                libarchiveSeconds, zlibSeconds);
            RecordProperty("libarchive_seconds", std::to_string(libarchiveSeconds));
            RecordProperty("zlib_seconds", std::to_string(zlibSeconds));
            EXPECT_LT(libarchiveSeconds, 1.0);
            EXPECT_LT(zlibSeconds, 1.0) << "the zlib reader inflated what follows the end block";
        }
    }
    // What some of them must give.
    const auto found = [&](const std::string& name) { return outcomes.at(name); };
    for (const char* name :
         {"plain.tgz", "plain-uncompressed.tar", "pax-size-larger.tgz", "pax-path.tgz",
          "gnu-long-name.tgz", "long-name-then-pax-path.tgz", "pax-path-then-long-name.tgz",
          "type-5-with-a-size.tgz", "gnu-sparse-member-skipped.tgz",
          "gnu-sparse-needed-file-whole.tgz", "garbage-after-the-end.tgz",
          "three-gigabytes-after-the-end.tgz", "volume-label-with-a-size.tgz",
          "hard-link-with-pax-data.tgz", "special-headers-at-the-limit.tgz"}) {
        EXPECT_EQ(found(name).data, crafted::DataA) << name << ": " << found(name);
    }
    EXPECT_NE(found("gnu-sparse-needed-file-with-a-hole.tgz").refusal.find("(sparse)"),
              std::string::npos);
    for (const char* name : {"duplicate-data.tgz", "pax-size-smaller.tgz",
                             "pax-size-shows-a-hidden-copy.tgz", "hard-link-size-ignored.tgz"}) {
        EXPECT_NE(found(name).refusal.find("が二つあります"), std::string::npos)
            << name << ": " << found(name);
    }
    EXPECT_NE(found("cut-gzip-late.tgz").refusal.find("を読めません: 途中で終わっています"),
              std::string::npos)
        << found("cut-gzip-late.tgz");
    EXPECT_NE(
        found("cut-gzip.tgz").refusal.find("をパッケージとして開けません: tar ではありません"),
        std::string::npos)
        << found("cut-gzip.tgz");
    EXPECT_NE(found("bad-checksum-in-the-middle.tgz").refusal.find("を読めません: 壊れています"),
              std::string::npos);
    EXPECT_NE(found("not-an-archive.tgz")
                  .refusal.find("をパッケージとして開けません: tar ではありません"),
              std::string::npos);
    EXPECT_NE(found("member-too-large.tgz").refusal.find("が大きすぎます"), std::string::npos);
    EXPECT_NE(found("too-many-special-headers.tgz").refusal.find("壊れています"),
              std::string::npos);
}

}  // namespace
