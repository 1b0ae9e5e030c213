#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "import/Sha512.h"

// The fetch of the newest zengin-code package from an npm registry: the registry's document for
// the package names its newest version, the tarball's address and the tarball's SHA-512; the
// tarball is downloaded and checked against that digest before a byte of it is read. The HTTP
// client is the system's (FetchPosix.cpp: libcurl; FetchWin32.cpp: WinHTTP).

/// The registry asked unless MITSUKETAROU_REGISTRY names another (a company's mirror).
inline constexpr std::string_view PublicRegistry = "https://registry.npmjs.org";

/// The package fetched.
inline constexpr std::string_view FetchedPackageName = "zengin-code";

/// The largest registry document or tarball a fetch takes (the real ones are a few MiB).
inline constexpr std::uint64_t MaxDownloadBytes = 64 * 1024 * 1024;

/// A failed fetch: the message says what failed, in the user's terms, and that nothing was
/// written (UTF-8).
class FetchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// An address a fetch may use, taken apart.
struct FetchAddress {
    /// "https", or "http" for the loopback address only.
    std::string scheme;
    /// The host as written (without the brackets of an IPv6 address).
    std::string host;
    /// The port, given or the scheme's own.
    int port = 0;
    /// The path with its query, at least "/".
    std::string path;
    /// Whether host is the loopback address (127.0.0.0/8, ::1, localhost).
    bool loopback = false;
};

/// Takes url apart. Throws FetchError, naming what (the registry, the package) it is for, unless
/// it is https, or http to the loopback address (a stand-in registry on this machine).
FetchAddress CheckedAddress(const std::string& url, const std::string& what);

/// The registry to ask: the value of MITSUKETAROU_REGISTRY (null or empty: the public one),
/// without trailing slashes.
std::string RegistryAddress(const char* configured);

/// The newest release of a package as its registry document gives it.
struct PackageRelease {
    /// dist-tags.latest.
    std::string version;
    /// versions[version].dist.tarball.
    std::string tarball;
    /// versions[version].dist.integrity ("sha512-<base64>", maybe among others).
    std::string integrity;
};

/// Reads the newest release from a registry document (JSON); origin names it in messages.
/// Throws FetchError when the document says no newest version, no tarball, no sha512 integrity,
/// or a version that is not a plain version string.
PackageRelease ReadLatestRelease(std::string_view document, const std::string& origin);

/// Whether digest is the sha512 digest an integrity string names (any of them, when it names
/// several). Throws FetchError when it names no sha512 digest at all.
bool MatchesIntegrity(const Sha512::Digest& digest, std::string_view integrity);

/// Called while a download runs, with the bytes received and the whole size (0 when unknown).
using DownloadProgress = std::function<void(std::uint64_t received, std::uint64_t total)>;

/// One GET of url (checked with CheckedAddress) with the system's HTTP client, through the
/// system's proxy settings and certificates; the whole body, at most MaxDownloadBytes. Throws
/// FetchError: offline, proxy and certificate failures each with a message of their own, an HTTP
/// status other than 200, a body too large.
std::string HttpGet(const FetchAddress& address, const std::string& url, std::string_view accept,
                    const DownloadProgress& progress);

/// The kinds of failure a fetch explains to its user.
enum class FetchFailure {
    /// No connection: no network, a name that does not resolve, a host that does not answer.
    Offline,
    /// The proxy cannot be reached or refuses.
    Proxy,
    /// The server's certificate cannot be trusted.
    Certificate,
    /// Anything else on the way.
    Other,
};

/// The message for a request of url that failed: detail is the system's own words, proxy the
/// proxy in use (empty when none).
FetchError RequestFailed(FetchFailure kind, const FetchAddress& address, const std::string& url,
                         const std::string& detail, const std::string& proxy);

/// Every release a registry document lists whose version is plainly written (x.y.z with an
/// optional -pYYYYMMDD, as zengin-code writes its versions), in the document's order; origin
/// names the document in messages. Throws FetchError when it lists none, or a listed release has
/// no tarball or no sha512 integrity.
std::vector<PackageRelease> ReadReleases(std::string_view document, const std::string& origin);

/// A temporary folder of the fetch's own (owner-only, under the system's temporary folder), with
/// everything in it removed with the object.
class FetchFolder {
public:
    /// Makes the folder. Throws FetchError.
    FetchFolder();
    ~FetchFolder();
    FetchFolder(const FetchFolder&) = delete;
    FetchFolder& operator=(const FetchFolder&) = delete;

    /// Saves a checked package of release as zengin-code-VERSION.tgz; returns its path (UTF-8).
    /// Throws FetchError.
    std::string Save(const PackageRelease& release, const std::string& bytes);

private:
    std::filesystem::path m_folder;
};

/// A package fetched and checked, as a .tgz file in a temporary folder of its own that goes with
/// the object.
class FetchedPackage {
public:
    /// Fetches the newest release of zengin-code from registry (an address, as RegistryAddress
    /// gives it), checks it against its integrity and saves it. Throws FetchError.
    FetchedPackage(const std::string& registry, const DownloadProgress& progress);

    /// The saved .tgz (named zengin-code-VERSION.tgz), UTF-8.
    std::string Path() const { return m_path; }
    /// The release fetched.
    const PackageRelease& Release() const { return m_release; }
    /// The tarball's size in bytes.
    std::uint64_t Size() const { return m_size; }

private:
    FetchFolder m_folder;
    PackageRelease m_release;
    std::string m_path;
    std::uint64_t m_size = 0;
};

/// Every release of zengin-code the registry keeps (as ReadReleases picks them), each fetched
/// and checked against its integrity, saved in a temporary folder that goes with the object.
class FetchedReleases {
public:
    /// Fetches them from registry; progress(done, total) after each. Throws FetchError.
    FetchedReleases(const std::string& registry,
                    const std::function<void(std::size_t done, std::size_t total)>& progress);

    /// The saved .tgz files, UTF-8, in the registry's order.
    const std::vector<std::string>& Paths() const { return m_paths; }

private:
    FetchFolder m_folder;
    std::vector<std::string> m_paths;
};
