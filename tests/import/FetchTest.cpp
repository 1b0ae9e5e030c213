// The fetch's own rules: the digest, the addresses it may use, what it reads of a registry's
// document and how it holds a download against the document's integrity.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/Fetch.h"
#include "import/Sha512.h"

namespace {

std::string DigestOf(std::string_view message, std::size_t piece) {
    Sha512 hash;
    for (std::size_t at = 0; at < message.size(); at += piece) {
        hash.Update(message.substr(at, piece));
    }
    return Base64(hash.Finish());
}

TEST(Sha512, KnownAnswers) {
    // FIPS 180-4's examples and lengths around the block's end (111 bytes is the most one block
    // holds with the length; 112 takes a second), as OpenSSL gives them.
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"",
         "z4PhNX7vuL3xVChQ1m2AB9Yg5AULVxXcg/"
         "SpIdNs6c5H0NE8XYXysP+DGNKHfuwvY7kxvUdBeoGlODJ6+SfaPg=="},
        {"abc",
         "3a81oZNherrMQXNJriBBMRLm+k6JqX6iCp7u5ktV05ohkpkqJ0/BqDa6PCOj/"
         "uu9RU1EI2Q86A4qmslPpUyknw=="},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
         "mn"
         "opqrsmnopqrstnopqrstu",
         "jpWbddrjE9qM9PcoFPwUP493ecbrn3+hcpmurbaIkBhQHSieSQD35DMbmd7EtUM6x9Mp7rbdJlReluVbh0vpCQ="
         "="},
        {std::string(111, 'a'),
         "+pEhx7MrngFzPQNM/HjL9n+SbH7YPoIgDvhoGBlpIXYLS+/"
         "0hATfgRuVOCgnRGFnPGjQTil7DreytNYPxrVmog=="},
        {std::string(112, 'a'),
         "wB0IDv1JJ3ahxDvSPdmdCi5ibUgeFnguddVMJQO13DK9BfDxujPlaLiP0tlwkptxnsuxUvWPEwpAfIgwYEtwyg="
         "="},
        {std::string(128, 'a'),
         "tz0ZKaphWTTmGocVlrPzszNZ9CuBdWAuiffgbl9liiQ2Z4B+0wAxS5XKzdV58+M6vfvjUZCVGahG1GXFlYLzIQ="
         "="},
        {std::string(1000000, 'a'),
         "5xhIPQznaWROLkLHvBW0Y44fmLE7IEQoVjKoA6+pc+veD/"
         "JEh36mCkywQyzld8Mb6wCcXCxJqi5OrbIXrYzAmw=="},
    };
    for (const auto& c : cases) {
        // Whole, and in pieces that cross the block boundaries anywhere.
        for (const std::size_t piece : {c.message.size() + 1, std::size_t{1}, std::size_t{7},
                                        std::size_t{128}, std::size_t{200}}) {
            EXPECT_EQ(DigestOf(c.message, piece), c.digest)
                << c.message.size() << " bytes, pieces of " << piece;
        }
    }
}

TEST(Base64, Padding) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe\xfd", "//79"}};
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Base64(std::string_view(bytes)), text);
    }
}

TEST(FetchAddress, HttpsOrTheLoopbackOnly) {
    struct Case {
        const char* url;
        bool allowed;
        const char* host;
        int port;
        const char* path;
    };
    const Case cases[] = {
        {"https://registry.npmjs.org/zengin-code", true, "registry.npmjs.org", 443, "/zengin-code"},
        {"HTTPS://Mirror.Example.CO.JP:8443", true, "mirror.example.co.jp", 8443, "/"},
        {"https://mirror.example/npm/zengin-code?x=1#top", true, "mirror.example", 443,
         "/npm/zengin-code?x=1"},
        {"http://127.0.0.1:8080/zengin-code", true, "127.0.0.1", 8080, "/zengin-code"},
        {"http://127.1.2.3/zengin-code", true, "127.1.2.3", 80, "/zengin-code"},
        {"http://localhost:1/", true, "localhost", 1, "/"},
        {"http://[::1]:9000/zengin-code", true, "::1", 9000, "/zengin-code"},
        // Plain http anywhere else, other schemes, logins and bad ports are refused.
        {"http://registry.npmjs.org/zengin-code", false, "", 0, ""},
        {"http://127.0.0.1.example.com/zengin-code", false, "", 0, ""},
        {"http://127.0.0.256/", false, "", 0, ""},
        {"http://10.0.0.1/", false, "", 0, ""},
        {"ftp://127.0.0.1/zengin-code", false, "", 0, ""},
        {"file:///etc/passwd", false, "", 0, ""},
        {"registry.npmjs.org", false, "", 0, ""},
        {"https://user:secret@mirror.example/", false, "", 0, ""},
        {"https://mirror.example:0/", false, "", 0, ""},
        {"https://mirror.example:99999/", false, "", 0, ""},
        {"https://:443/", false, "", 0, ""},
    };
    for (const auto& c : cases) {
        if (!c.allowed) {
            try {
                CheckedAddress(c.url, "レジストリ");
                ADD_FAILURE() << c.url << " was taken";
            } catch (const FetchError& error) {
                EXPECT_NE(std::string(error.what()).find("レジストリのアドレス"), std::string::npos)
                    << error.what();
                EXPECT_NE(std::string(error.what()).find("何も書き込んでいません"),
                          std::string::npos);
            }
            continue;
        }
        const FetchAddress address = CheckedAddress(c.url, "レジストリ");
        EXPECT_EQ(address.host, c.host) << c.url;
        EXPECT_EQ(address.port, c.port) << c.url;
        EXPECT_EQ(address.path, c.path) << c.url;
    }
    EXPECT_TRUE(CheckedAddress("http://127.0.0.1:1/", "x").loopback);
    EXPECT_FALSE(CheckedAddress("https://registry.npmjs.org", "x").loopback);
}

TEST(FetchAddress, RegistryFromTheEnvironment) {
    EXPECT_EQ(RegistryAddress(nullptr), "https://registry.npmjs.org");
    EXPECT_EQ(RegistryAddress(""), "https://registry.npmjs.org");
    EXPECT_EQ(RegistryAddress("https://npm.example.co.jp/repository/npm//"),
              "https://npm.example.co.jp/repository/npm");
}

constexpr const char* Document = R"({
  "name": "zengin-code",
  "dist-tags": {"latest": "1.0.1-p20261201", "next": "2.0.0"},
  "versions": {
    "1.0.0": {"dist": {"tarball": "https://r.example/zengin-code-1.0.0.tgz",
                       "integrity": "sha512-old"}},
    "1.0.1-p20261201": {"dist": {"tarball": "https://r.example/zengin-code-1.0.1.tgz",
                                 "integrity": "sha512-new", "shasum": "abc"}}
  }
})";

TEST(RegistryDocument, TheLatestRelease) {
    const PackageRelease release = ReadLatestRelease(Document, "R");
    EXPECT_EQ(release.version, "1.0.1-p20261201");
    EXPECT_EQ(release.tarball, "https://r.example/zengin-code-1.0.1.tgz");
    EXPECT_EQ(release.integrity, "sha512-new");
}

TEST(RegistryDocument, RefusedWithAReason) {
    const std::pair<std::string, const char*> cases[] = {
        {"not json", "JSON ではありません"},
        {"[]", "JSON ではありません"},
        {R"({"versions": {}})", "dist-tags.latest"},
        {R"({"dist-tags": {"latest": 1}})", "dist-tags.latest"},
        {R"({"dist-tags": {"latest": "2.0.0"}, "versions": {}})", "版 2.0.0 の記述がありません"},
        {R"({"dist-tags": {"latest": "2.0.0"}, "versions": {"2.0.0": {}}})", "(dist)"},
        {R"({"dist-tags": {"latest": "2.0.0"}, "versions": {"2.0.0": {"dist": {"integrity": "sha512-x"}}}})",
         "tarball"},
        // An old entry with only a SHA-1 shasum cannot be checked well enough.
        {R"({"dist-tags": {"latest": "2.0.0"}, "versions": {"2.0.0": {"dist": {"tarball": "https://r/x.tgz", "shasum": "ab"}}}})",
         "integrity"},
        // The version names the saved file: nothing that could leave its folder.
        {R"({"dist-tags": {"latest": "../../evil"}, "versions": {"../../evil": {}}})", "版の名前"},
        {R"({"dist-tags": {"latest": "1.0/../x"}, "versions": {}})", "版の名前"},
        {R"({"dist-tags": {"latest": ""}, "versions": {}})", "版の名前"},
    };
    for (const auto& [document, why] : cases) {
        try {
            ReadLatestRelease(document, "https://r.example/zengin-code");
            ADD_FAILURE() << document << " was read";
        } catch (const FetchError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(why), std::string::npos) << message;
            EXPECT_NE(message.find("https://r.example/zengin-code の答えを読めません"),
                      std::string::npos)
                << message;
        }
    }
}

TEST(Integrity, HeldAgainstTheDigest) {
    Sha512 hash;
    hash.Update("package bytes");
    const Sha512::Digest digest = hash.Finish();
    const std::string mine = "sha512-" + Base64(digest);
    Sha512 other;
    other.Update("package bytez");
    const std::string theirs = "sha512-" + Base64(other.Finish());
    EXPECT_TRUE(MatchesIntegrity(digest, mine));
    EXPECT_TRUE(MatchesIntegrity(digest, mine + "?opt"));
    EXPECT_TRUE(MatchesIntegrity(digest, "sha1-abc " + theirs + " " + mine));
    EXPECT_FALSE(MatchesIntegrity(digest, theirs));
    EXPECT_FALSE(MatchesIntegrity(digest, "sha512-"));
    EXPECT_FALSE(MatchesIntegrity(digest, mine.substr(0, mine.size() - 2)));
    for (const char* none : {"", "sha1-abc",
                             "sha256-"
                             "abc",
                             "SHA512-abc"}) {
        EXPECT_THROW(MatchesIntegrity(digest, none), FetchError) << none;
    }
}

}  // namespace

namespace {

TEST(RegistryDocument, EveryPlainRelease) {
    // Releases whose version is x.y.z or x.y.z-pYYYYMMDD, in the document's order; others (a
    // pre-release, a name that could leave a folder) are left out.
    const std::vector<PackageRelease> releases = ReadReleases(R"({"versions": {
        "1.0.0-p20250101": {"dist": {"tarball": "https://r/a.tgz", "integrity": "sha512-a"}},
        "2.0.0-beta.1": {"dist": {"tarball": "https://r/b.tgz", "integrity": "sha512-b"}},
        "../../x": {"dist": {"tarball": "https://r/c.tgz", "integrity": "sha512-c"}},
        "1.0.0-p2025": {"dist": {"tarball": "https://r/d.tgz", "integrity": "sha512-d"}},
        "1.1.0": {"dist": {"tarball": "https://r/e.tgz", "integrity": "sha512-e"}}}})",
                                                              "R");
    ASSERT_EQ(releases.size(), 2U);
    EXPECT_EQ(releases[0].version, "1.0.0-p20250101");
    EXPECT_EQ(releases[0].tarball, "https://r/a.tgz");
    EXPECT_EQ(releases[1].version, "1.1.0");
    EXPECT_EQ(releases[1].integrity, "sha512-e");
    // A listed release that cannot be checked is refused, as the newest would be.
    EXPECT_THROW(
        ReadReleases(R"({"versions": {"1.0.0": {"dist": {"tarball": "https://r/a.tgz"}}}})", "R"),
        FetchError);
    EXPECT_THROW(ReadReleases(R"({"versions": {"2.0.0-rc": {}}})", "R"), FetchError);
    EXPECT_THROW(ReadReleases("[]", "R"), FetchError);
}

}  // namespace
