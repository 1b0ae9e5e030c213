// HTTP on Linux with libcurl: the proxy from the usual variables (https_proxy, all_proxy,
// no_proxy), the system's CA certificates, redirects only to https.

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "import/Fetch.h"

namespace {

// Both curl callbacks get a pointer to this as their context, so it must stay in place until
// curl_easy_perform returns. The tooLarge flag lets HttpGet tell its own abort from another write
// error, since curl reports both with the same code.
struct Transfer {
    std::string body;
    bool tooLarge = false;
    const DownloadProgress* progress = nullptr;
};

// Returning anything but the byte count offered makes curl stop with CURLE_WRITE_ERROR, which is
// how the size limit ends a transfer. The check comes before the append, so body never grows past
// MaxDownloadBytes.
std::size_t Receive(char* data, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const std::size_t bytes = size * count;
    if (transfer.body.size() + bytes > MaxDownloadBytes) {
        transfer.tooLarge = true;
        return 0;
    }
    transfer.body.append(data, bytes);
    return bytes;
}

// Curl also calls this before any data has arrived; those calls are dropped, so the caller first
// hears of a positive count. Returning anything but 0 would abort the transfer.
int Progress(void* context, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(context);
    if (*transfer.progress && received > 0) {
        (*transfer.progress)(static_cast<std::uint64_t>(received),
                             total > 0 ? static_cast<std::uint64_t>(total) : 0);
    }
    return 0;
}

// The proxy curl takes from the environment for this address, as far as the variables tell.
std::string ProxyFor(const FetchAddress& address) {
    // Matches the CURLOPT_NOPROXY setting in HttpGet: a loopback request that fails is then
    // reported as offline, never as a proxy's fault.
    if (address.loopback) {
        return {};
    }
    // The first variable that is set and not empty wins. For an https address the order is
    // https_proxy, HTTPS_PROXY, all_proxy, ALL_PROXY. The result only chooses and fills the error
    // message; it is not handed to curl.
    for (const char* name :
         {address.scheme == "https" ? "https_proxy" : "http_proxy",
          address.scheme == "https" ? "HTTPS_PROXY" : "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return value;
        }
    }
    return {};
}

}  // namespace

std::string HttpGet(const FetchAddress& address, const std::string& url, std::string_view accept,
                    const DownloadProgress& progress) {
    static std::once_flag initialised;
    // The global set-up must come before the first handle and must not run twice at once, so
    // concurrent first calls wait here for one of them to finish it.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* const curl = curl_easy_init();
    if (!curl) {
        throw RequestFailed(FetchFailure::Other, address, url, "libcurl を使えません", {});
    }
    // Frees the handle and the header list on every way out, including the throws below. Curl
    // keeps only a pointer to the list, so it has to live until the transfer is over.
    struct Cleanup {
        CURL* curl;
        curl_slist* headers = nullptr;
        ~Cleanup() {
            curl_slist_free_all(headers);
            curl_easy_cleanup(curl);
        }
    } cleanup{curl};
    Transfer transfer;
    transfer.progress = &progress;
    char error[CURL_ERROR_SIZE] = "";
    const std::string acceptHeader = "Accept: " + std::string(accept);
    cleanup.headers = curl_slist_append(nullptr, acceptHeader.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cleanup.headers);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // This limits the first request, and the redirect setting below limits what follows: plain
    // http can be used only for the loopback address itself, and a redirect from there must still
    // lead to https.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, address.loopback ? "http,https" : "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "mitsuketarou-import/" MITSUKETAROU_VERSION);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // A stalled transfer ends: less than a byte a second for a minute.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    // Keeps curl from using signals for its timeouts, which is unsuitable in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // Curl leaves progress reports off by default; without this line Progress would never be
    // called.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    if (address.loopback) {
        // A registry on this machine is never asked through a proxy.
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    }
    const CURLcode status = curl_easy_perform(curl);
    // Curl does not fill the buffer for every failure, so the general text for the status code
    // stands in when nothing was written.
    const std::string detail = *error ? error : curl_easy_strerror(status);
    const std::string proxy = ProxyFor(address);
    // Stays 0 when no proxy answered a CONNECT request, so a non-zero value other than 200 means
    // that a proxy replied and refused the tunnel.
    long connectCode = 0;
    curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    switch (status) {
        case CURLE_OK:
            break;
        case CURLE_WRITE_ERROR:
            if (transfer.tooLarge) {
                throw RequestFailed(FetchFailure::Other, address, url,
                                    "64 MiB を超えたので打ち切りました", {});
            }
            throw RequestFailed(FetchFailure::Other, address, url, detail, {});
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_PROXY:
            throw RequestFailed(FetchFailure::Proxy, address, url, detail, proxy);
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
            // With a proxy in use, it is the proxy that curl connects to, so the same code points
            // to the proxy then and to the network otherwise.
            throw RequestFailed(proxy.empty() ? FetchFailure::Offline : FetchFailure::Proxy,
                                address, url, detail, proxy);
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            throw RequestFailed(FetchFailure::Certificate, address, url, detail, {});
        default:
            // A proxy that refuses the tunnel (407 for a proxy that wants a login) ends here.
            if (connectCode != 0 && connectCode != 200) {
                throw RequestFailed(FetchFailure::Proxy, address, url,
                                    "HTTP " + std::to_string(connectCode), proxy);
            }
            throw RequestFailed(FetchFailure::Other, address, url, detail, {});
    }
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    // Curl counts any complete HTTP answer as success, a 404 included, so the status needs its own
    // check. After redirects this is the code of the last response.
    if (code != 200) {
        throw FetchError(url + " が HTTP " + std::to_string(code) +
                         " を返しました。何も書き込んでいません");
    }
    // A member of a local object is not moved from implicitly on return; without std::move the
    // whole download would be copied.
    return std::move(transfer.body);
}
