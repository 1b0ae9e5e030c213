// The fetch's steps that are the same on every system: the address rules, the registry's
// document, the integrity check and the saved package.

#include "import/Fetch.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view NothingWritten = "何も書き込んでいません";

// Text from outside (an address, a version) in a message: cut to a readable length.
std::string Shown(std::string_view text) {
    constexpr std::size_t Limit = 200;
    std::string shown(text.substr(0, Limit));
    for (char& c : shown) {
        // Control bytes become "?" so that text from outside cannot break up the message it is
        // shown in.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return text.size() > Limit ? shown + "…" : shown;
}

// Decides which hosts may be reached over plain http. It compares text and resolves no names, and
// it expects the host in lower case and without brackets, as CheckedAddress passes it.
bool IsLoopback(const std::string& host) {
    if (host == "localhost" || host == "::1") {
        return true;
    }
    // 127.0.0.0/8, written as four decimal numbers.
    if (!host.starts_with("127.")) {
        return false;
    }
    int parts = 0;
    std::size_t at = 0;
    while (at <= host.size()) {
        const std::size_t dot = std::min(host.find('.', at), host.size());
        const std::string_view part = std::string_view(host).substr(at, dot - at);
        // The length and digit tests come first, so std::stoi gets one to three digits and cannot
        // throw.
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(std::string(part)) > 255) {
            return false;
        }
        ++parts;
        at = dot + 1;
    }
    return parts == 4;
}

// u8string gives UTF-8 on every system, where string() on Windows would give the narrow system
// encoding; the copy only turns char8_t into char.
std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

// Splits url by hand and throws FetchError unless it is https, or http to this computer; what
// names the address's role in the message. The registry's address and the tarball address the
// registry hands back both pass through here before HttpGet. With "Host:8443" followed by
// "/a?b#c", the host becomes "host", the port 8443 and the path "/a?b".
FetchAddress CheckedAddress(const std::string& url, const std::string& what) {
    const auto refuse = [&](const std::string& why) {
        return FetchError(what + "のアドレス " + Shown(url) + " は使えません (" + why + ")。" +
                          std::string(NothingWritten));
    };
    FetchAddress address;
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) {
        throw refuse("https:// で始まるアドレスではありません");
    }
    address.scheme = url.substr(0, schemeEnd);
    std::transform(address.scheme.begin(), address.scheme.end(), address.scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t hostStart = schemeEnd + 3;
    // The host part ends at the first of "/", "?" and "#", so an address may have a query without
    // a path: "?q=1" straight after the host becomes "/?q=1" below.
    const std::size_t pathStart = std::min(url.find_first_of("/?#", hostStart), url.size());
    std::string authority = url.substr(hostStart, pathStart - hostStart);
    address.path = url.substr(pathStart);
    // A fragment is for the client alone and has no place in a request, so it is cut off.
    if (const auto hash = address.path.find('#'); hash != std::string::npos) {
        address.path.resize(hash);
    }
    if (address.path.empty() || address.path.front() != '/') {
        address.path.insert(0, "/");
    }
    // Only the part before the path is searched, so an "@" in the path, as in a scoped package's
    // name, is allowed.
    if (authority.find('@') != std::string::npos) {
        throw refuse("アドレスに利用者名やパスワードを書くことはできません");
    }
    std::string port;
    // An IPv6 host stands in brackets because it has colons of its own. "[::1]:8080" gives the
    // host "::1", the form IsLoopback compares with, and the port "8080".
    if (authority.starts_with("[")) {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) {
            throw refuse("ホスト名が読めません");
        }
        address.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') {
                throw refuse("ホスト名が読めません");
            }
            port = authority.substr(close + 2);
        }
    } else {
        const std::size_t colon = authority.find(':');
        // Without a colon the count is npos, and substr then takes the whole text as the host.
        address.host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            port = authority.substr(colon + 1);
        }
    }
    std::transform(address.host.begin(), address.host.end(), address.host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (address.host.empty() || address.host.find_first_of(" \t\r\n\\") != std::string::npos) {
        throw refuse("ホスト名が読めません");
    }
    if (!port.empty()) {
        // At most five digits keep std::stoi in range. Refusing 0 leaves that value free to mean
        // that no port was given, which is how the scheme's default is chosen below.
        if (port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(port) < 1 || std::stoi(port) > 65535) {
            throw refuse("ポート番号が読めません");
        }
        address.port = std::stoi(port);
    }
    // This must follow the lower-casing of the host and precede the scheme test, which lets http
    // through only for loopback.
    address.loopback = IsLoopback(address.host);
    if (address.scheme == "https") {
        address.port = address.port ? address.port : 443;
    } else if (address.scheme == "http" && address.loopback) {
        address.port = address.port ? address.port : 80;
    } else if (address.scheme == "http") {
        throw refuse(
            "暗号化されない http は、このコンピューターの中 (127.0.0.1) にしか使えません。"
            "https:// のアドレスを指定してください");
    } else {
        throw refuse("https:// で始まるアドレスではありません");
    }
    return address;
}

// Null and empty both fall back to PublicRegistry. Trailing slashes are dropped because
// FetchDocument puts its own "/" before the package name.
std::string RegistryAddress(const char* configured) {
    std::string registry = configured && *configured ? configured : std::string(PublicRegistry);
    while (registry.ends_with("/")) {
        registry.pop_back();
    }
    return registry;
}

// Walks from dist-tags.latest to that version's dist entry and throws FetchError at the first
// piece that is absent or of the wrong type, so a returned release has all its fields. The JSON is
// const, and nlohmann's const operator[] has undefined behaviour for an absent key, so each
// contains test must stay ahead of the lookup it guards. origin serves only the messages.
PackageRelease ReadLatestRelease(std::string_view document, const std::string& origin) {
    const auto unreadable = [&](const std::string& why) {
        return FetchError(origin + " の答えを読めません (" + why + ")。" +
                          std::string(NothingWritten));
    };
    // The last argument turns parse exceptions off; text that is not JSON comes back as a
    // discarded value, tested next.
    const nlohmann::json root = nlohmann::json::parse(document, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        throw unreadable("JSON ではありません");
    }
    const auto tags = root.find("dist-tags");
    if (tags == root.end() || !tags->is_object() || !tags->contains("latest") ||
        !(*tags)["latest"].is_string()) {
        throw unreadable("最新版 (dist-tags.latest) がありません");
    }
    PackageRelease release;
    release.version = (*tags)["latest"].get<std::string>();
    // The version names the saved file: only what a version is ever written with.
    if (release.version.empty() || release.version.size() > 64 ||
        !std::all_of(release.version.begin(), release.version.end(),
                     [](char c) {
                         // No slash, backslash or colon gets through, so the name that Save builds
                         // stays a plain file name: "1.0.0-p20260824" passes, "../x" does not.
                         return std::isalnum(static_cast<unsigned char>(c)) || c == '.' ||
                                c == '-' || c == '+';
                     }) ||
        release.version.front() == '.' || release.version.find("..") != std::string::npos) {
        throw unreadable("版の名前 " + Shown(release.version) + " が読めません");
    }
    const auto versions = root.find("versions");
    if (versions == root.end() || !versions->is_object() || !versions->contains(release.version) ||
        !(*versions)[release.version].is_object()) {
        throw unreadable("版 " + release.version + " の記述がありません");
    }
    const nlohmann::json& entry = (*versions)[release.version];
    const auto dist = entry.find("dist");
    if (dist == entry.end() || !dist->is_object()) {
        throw unreadable("版 " + release.version + " の配布物 (dist) がありません");
    }
    if (!dist->contains("tarball") || !(*dist)["tarball"].is_string()) {
        throw unreadable("版 " + release.version + " の tarball のアドレスがありません");
    }
    release.tarball = (*dist)["tarball"].get<std::string>();
    if (!dist->contains("integrity") || !(*dist)["integrity"].is_string()) {
        throw unreadable("版 " + release.version +
                         " の integrity (SHA-512) がないので、ダウンロードを確かめられません");
    }
    release.integrity = (*dist)["integrity"].get<std::string>();
    return release;
}

// Gives true as soon as one SHA-512 entry equals the digest in Base64, and false when such entries
// exist but none fits. It throws when there is no SHA-512 entry, because then nothing has been
// compared. For "sha1-AAA sha512-BBB?x" only "BBB" is compared.
bool MatchesIntegrity(const Sha512::Digest& digest, std::string_view integrity) {
    const std::string expected = Base64(digest);
    bool named = false;
    std::size_t at = 0;
    while (at < integrity.size()) {
        const std::size_t end = std::min(integrity.find_first_of(" \t\r\n", at), integrity.size());
        std::string_view entry = integrity.substr(at, end - at);
        at = end + 1;
        // Two separators in a row give an empty entry, which is skipped here like the other
        // algorithms.
        if (!entry.starts_with("sha512-")) {
            continue;
        }
        entry.remove_prefix(7);
        // An entry may carry options after a "?".
        entry = entry.substr(0, entry.find('?'));
        named = true;
        if (entry == expected) {
            return true;
        }
    }
    if (!named) {
        throw FetchError("integrity " + Shown(integrity) +
                         " に SHA-512 がないので、ダウンロードを確かめられません。" +
                         std::string(NothingWritten));
    }
    return false;
}

// Builds the error and returns it, leaving the throw to the caller. detail and proxy may be empty,
// and proxy is used only for the Proxy kind. Other leaves the switch for the general message,
// which shows the full url instead of just the host.
FetchError RequestFailed(FetchFailure kind, const FetchAddress& address, const std::string& url,
                         const std::string& detail, const std::string& proxy) {
    const std::string why = detail.empty() ? "" : " (" + Shown(detail) + ")";
    switch (kind) {
        case FetchFailure::Offline:
            return FetchError(address.host + " に接続できません" + why +
                              "。ネットワークにつながっているか確かめてください。" +
                              std::string(NothingWritten));
        case FetchFailure::Proxy:
            return FetchError("プロキシ" + (proxy.empty() ? "" : " " + Shown(proxy)) +
                              " を通して " + address.host + " に接続できません" + why +
                              "。プロキシの設定を確かめてください。" + std::string(NothingWritten));
        case FetchFailure::Certificate:
            return FetchError(address.host + " の証明書を確かめられないので、接続をやめました" +
                              why +
                              "。社内のプロキシが通信を検査しているときは、その証明書をシステムに"
                              "登録してください。" +
                              std::string(NothingWritten));
        case FetchFailure::Other:
            break;
    }
    return FetchError(Shown(url) + " を受け取れません" + why + "。" + std::string(NothingWritten));
}

namespace {

// The registry's document for the package: the short form, as npm asks for it (versions with
// their dist only).
std::string FetchDocument(const std::string& registry, std::string& documentUrl) {
    // Handed back as well as used: both callers pass it on as the origin that the document's
    // readers name in their errors.
    documentUrl = registry + "/" + std::string(FetchedPackageName);
    const FetchAddress address = CheckedAddress(documentUrl, "レジストリ");
    // The q values ask for the short form first and still accept plain JSON, or anything else,
    // from a registry that does not offer it.
    return HttpGet(address, documentUrl,
                   "application/vnd.npm.install-v1+json; q=1.0, application/json; q=0.8, */*", {});
}

// The release's tarball, held against its integrity before anything reads it.
std::string DownloadChecked(const PackageRelease& release, const DownloadProgress& progress) {
    // This address comes from the registry's answer, so it has to meet the same rules as a
    // configured one.
    const FetchAddress address = CheckedAddress(release.tarball, "パッケージ");
    std::string tarball = HttpGet(address, release.tarball, "*/*", progress);
    Sha512 hash;
    // The hash runs over the package as received, still compressed, since that is what the
    // integrity value covers.
    hash.Update(tarball);
    if (!MatchesIntegrity(hash.Finish(), release.integrity)) {
        throw FetchError("ダウンロードした " + std::string(FetchedPackageName) + " " +
                         release.version +
                         " が、レジストリの示す SHA-512 (integrity) と合いません。壊れているか、"
                         "途中で書き換えられたおそれがあるので、読み込んでいません。" +
                         std::string(NothingWritten));
    }
    return tarball;
}

// "1.0.0-p20260824" leaves the loop at index 5 with the ten characters "-p20260824" remaining, and
// passes. "1.0" fails for want of a second dot, and "1.0.0-beta" fails on the length of its rest.
// Each number needs one to nine digits.
bool PlainVersion(const std::string& version) {
    // x.y.z, optionally -pYYYYMMDD.
    std::size_t at = 0;
    for (int part = 0; part < 3; ++part) {
        const std::size_t start = at;
        while (at < version.size() && std::isdigit(static_cast<unsigned char>(version[at]))) {
            ++at;
        }
        if (at == start || at - start > 9) {
            return false;
        }
        if (part < 2) {
            if (at >= version.size() || version[at] != '.') {
                return false;
            }
            ++at;
        }
    }
    if (at == version.size()) {
        return true;
    }
    const std::string_view rest = std::string_view(version).substr(at);
    return rest.size() == 10 && rest.starts_with("-p") &&
           std::all_of(rest.begin() + 2, rest.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

// Versions of another shape are passed over, but a plain version with a broken entry throws and
// gives up the whole list. The result follows the JSON object's key order, which is by text, so
// "1.10.0" comes before "1.9.0"; a caller that needs order by date must sort.
std::vector<PackageRelease> ReadReleases(std::string_view document, const std::string& origin) {
    const nlohmann::json root = nlohmann::json::parse(document, nullptr, false);
    const auto unreadable = [&](const std::string& why) {
        return FetchError(origin + " の答えを読めません (" + why + ")。" +
                          std::string(NothingWritten));
    };
    if (root.is_discarded() || !root.is_object() || !root.contains("versions") ||
        !root["versions"].is_object()) {
        throw unreadable("版の一覧 (versions) がありません");
    }
    std::vector<PackageRelease> releases;
    for (const auto& [version, entry] : root["versions"].items()) {
        if (!PlainVersion(version)) {
            continue;
        }
        // Each is read as the newest one would be, with the same refusals.
        const nlohmann::json one = {{"dist-tags", {{"latest", version}}},
                                    {"versions", {{version, entry}}}};
        // ReadLatestRelease takes text, so the one-version document is written out again; having
        // this version tagged as latest is what makes it the one read.
        releases.push_back(ReadLatestRelease(one.dump(), origin));
    }
    if (releases.empty()) {
        throw unreadable("取り込める版がありません");
    }
    return releases;
}

// Ends with m_folder naming a folder that this object created, or throws; Save and the destructor
// rely on that.
FetchFolder::FetchFolder() {
    // A folder of its own under the system's temporary folder, so that no other program's file
    // of the same name is read or replaced.
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (error) {
        throw FetchError("一時フォルダーが分かりません (" + error.message() + ")。" +
                         std::string(NothingWritten));
    }
    std::random_device random;
    for (int attempt = 0; attempt < 100 && m_folder.empty(); ++attempt) {
        const fs::path candidate = temporary / ("mitsuketarou-fetch-" + std::to_string(random()) +
                                                std::to_string(attempt));
        // create_directory returns false for a folder that already exists, so a name already in
        // use is not adopted and the loop tries another, up to 100 times.
        if (fs::create_directory(candidate, error)) {
            m_folder = candidate;
        }
    }
    if (m_folder.empty()) {
        throw FetchError("一時フォルダーを作れません (" + Utf8(temporary) + ": " + error.message() +
                         ")。" + std::string(NothingWritten));
    }
    // replace sets exactly the owner's rights instead of adding them to those the folder was
    // created with.
    fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::replace, error);
}

// The error_code overload keeps a failed removal from throwing out of the destructor. Paths that
// Save returned are no longer usable after this.
FetchFolder::~FetchFolder() {
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
}

// Returns the path as UTF-8, valid while this folder object lives. The version goes into the file
// name unchecked here, so release must come from ReadLatestRelease or ReadReleases. Saving the
// same version again replaces its file.
std::string FetchFolder::Save(const PackageRelease& release, const std::string& bytes) {
    const fs::path file =
        m_folder / (std::string(FetchedPackageName) + "-" + release.version + ".tgz");
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test flushes the buffer, so a full disk is noticed here; a failed open or
    // write leaves the stream failed as well.
    out.close();
    if (!out) {
        throw FetchError("ダウンロードしたパッケージを " + Utf8(m_folder) + " に保存できません。" +
                         std::string(NothingWritten));
    }
    return Utf8(file);
}

// The order is fixed: the document names the release, the release gives the tarball's address and
// integrity, and only bytes that match are saved. A throw at any step also destroys the members
// already built, which removes the temporary folder.
FetchedPackage::FetchedPackage(const std::string& registry, const DownloadProgress& progress) {
    std::string documentUrl;
    const std::string document = FetchDocument(registry, documentUrl);
    m_release = ReadLatestRelease(document, documentUrl);
    const std::string tarball = DownloadChecked(m_release, progress);
    m_size = tarball.size();
    m_path = m_folder.Save(m_release, tarball);
}

// All releases share one folder; their versions are distinct keys of one JSON object, so their
// file names differ.
FetchedReleases::FetchedReleases(
    const std::string& registry,
    const std::function<void(std::size_t done, std::size_t total)>& progress) {
    std::string documentUrl;
    const std::string document = FetchDocument(registry, documentUrl);
    const std::vector<PackageRelease> releases = ReadReleases(document, documentUrl);
    for (const PackageRelease& release : releases) {
        // Each package is checked and saved before the next is fetched, so one tarball at a time
        // is held in memory. A single failure throws and ends the whole run.
        m_paths.push_back(m_folder.Save(release, DownloadChecked(release, {})));
        if (progress) {
            // Called after the save, so with three releases it reports 1 of 3, 2 of 3 and 3 of 3.
            progress(m_paths.size(), releases.size());
        }
    }
}
