// HTTP on Windows with WinHTTP: the user's proxy settings (as Internet Options and the Settings
// app set them: a named proxy, a configuration script or automatic detection), else the
// machine's WinHTTP proxy; the certificates of the Windows certificate store.

#include <windows.h>
#include <winhttp.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "import/Fetch.h"
#include "text/Utf16.h"

namespace {

// A wchar_t is 16 bits wide on Windows, so each UTF-16 unit is copied as it is and surrogate pairs
// stay intact.
std::wstring Wide(std::string_view utf8) {
    const std::u16string utf16 = Utf8ToUtf16(utf8);
    return std::wstring(utf16.begin(), utf16.end());
}

// A null pointer gives an empty string, so optional WinHTTP strings can be passed in directly.
std::string Narrow(const wchar_t* text) {
    if (!text) {
        return {};
    }
    const std::wstring_view view(text);
    return Utf16ToUtf8(std::u16string(view.begin(), view.end()));
}

// The system's words for a WinHTTP error, with its number.
std::string Describe(DWORD error) {
    wchar_t* text = nullptr;
    // WinHTTP's own messages live in winhttp.dll, so that module is searched along with the
    // system's table. FormatMessageW allocates the text itself, hence the pointer to a pointer and
    // the LocalFree below. Inserts are ignored because no arguments are passed for them.
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                             FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         ::GetModuleHandleW(L"winhttp.dll"), error, 0,
                         reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string words;
    if (length > 0 && text) {
        words = Narrow(text);
        // System messages usually end in a full stop and a line break; these are cut so that the
        // error number can follow on the same line.
        while (!words.empty() && (words.back() == '\n' || words.back() == '\r' ||
                                  words.back() == ' ' || words.back() == '.')) {
            words.pop_back();
        }
    }
    if (text) {
        ::LocalFree(text);
    }
    return words.empty() ? "エラー " + std::to_string(error)
                         : words + " (" + std::to_string(error) + ")";
}

// Handles are closed in reverse order of their declaration, so in HttpGet the request goes before
// its connection and the connection before its session.
struct HandleCloser {
    void operator()(void* handle) const { ::WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// WinHTTP hands out its proxy strings as global memory that the caller must release with
// GlobalFree, not LocalFree or delete.
struct GlobalFreer {
    void operator()(wchar_t* text) const {
        if (text) {
            ::GlobalFree(text);
        }
    }
};
using GlobalText = std::unique_ptr<wchar_t, GlobalFreer>;

// The proxy for url as the user's settings give it: the named proxy and its bypass list, or
// the one a configuration script or automatic detection picks. Empty proxy: go direct.
struct ProxyChoice {
    std::wstring proxy;
    std::wstring bypass;
};

// The order is: configuration script or automatic detection, then the named proxy, then direct.
// The machine's proxy is asked for only when the user's settings cannot be read at all, not when
// they merely name no proxy.
ProxyChoice UserProxyFor(HINTERNET session, const std::wstring& url) {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG user{};
    if (!::WinHttpGetIEProxyConfigForCurrentUser(&user)) {
        // No settings of the user's: the machine's WinHTTP proxy (netsh winhttp set proxy).
        WINHTTP_PROXY_INFO machine{};
        ProxyChoice choice;
        if (::WinHttpGetDefaultProxyConfiguration(&machine)) {
            const GlobalText proxy(machine.lpszProxy), bypass(machine.lpszProxyBypass);
            if (machine.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && proxy) {
                choice.proxy = proxy.get();
                choice.bypass = bypass ? bypass.get() : L"";
            }
        }
        return choice;
    }
    // Takes ownership of all three strings before any decision, so each return below releases
    // them.
    const GlobalText configUrl(user.lpszAutoConfigUrl), named(user.lpszProxy),
        namedBypass(user.lpszProxyBypass);
    if (user.fAutoDetect || configUrl) {
        WINHTTP_AUTOPROXY_OPTIONS options{};
        // A configured script goes before detection: when both are set, only the script is tried.
        if (configUrl) {
            options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
            options.lpszAutoConfigUrl = configUrl.get();
        } else {
            options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
            options.dwAutoDetectFlags =
                WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
        }
        // Lets WinHTTP log on with the user's credentials if the server that holds the script asks
        // for them.
        options.fAutoLogonIfChallenged = TRUE;
        WINHTTP_PROXY_INFO found{};
        if (::WinHttpGetProxyForUrl(session, url.c_str(), &options, &found)) {
            const GlobalText proxy(found.lpszProxy), bypass(found.lpszProxyBypass);
            if (found.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && proxy) {
                return {proxy.get(), bypass ? bypass.get() : L""};
            }
            // The lookup worked and picked no proxy for this url. That is an answer, so the named
            // proxy below is not tried.
            return {};
        }
        // No script or nothing detected: the named proxy, when there is one, as Windows does.
    }
    if (named) {
        return {named.get(), namedBypass ? namedBypass.get() : L""};
    }
    return {};
}

// Why a secure connection failed, as WinHTTP reports it before the failure.
void CALLBACK SecureFailure(HINTERNET, DWORD_PTR context, DWORD status, void* info, DWORD) {
    // WinHTTP passes the failure flags through info, and context is the address that HttpGet
    // stored as the request's context value. The flags land in its certificateFlags before the
    // failing call returns.
    if (status == WINHTTP_CALLBACK_STATUS_SECURE_FAILURE && info && context) {
        *reinterpret_cast<DWORD*>(context) = *static_cast<DWORD*>(info);
    }
}

// Several flags can be set at once, and the first match in this order is the one reported: an
// expired certificate from an unknown issuer gives the issuer message. An empty result means that
// no flag tested here was set, and the caller falls back on the system's words.
std::string CertificateProblem(DWORD flags) {
    if (flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA) {
        return "発行元を信頼できません";
    }
    if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID) {
        return "証明書の名前がホストと違います";
    }
    if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID) {
        return "証明書の期限が切れているか、まだ有効ではありません";
    }
    if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED) {
        return "証明書が失効しています";
    }
    return {};
}

// Whether a handshake with the server succeeds when the certificate is not checked: only to
// tell a failed handshake's cause; the connection is closed at once and nothing is read.
bool HandshakeWithoutChecks(HINTERNET connection, const FetchAddress& address) {
    // A request of its own, because the relaxed flags are set per request: the one that fetches
    // data keeps its full checks. HEAD asks for no body.
    const Handle probe(::WinHttpOpenRequest(connection, L"HEAD", Wide(address.path).c_str(),
                                            nullptr, WINHTTP_NO_REFERER,
                                            WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
    if (!probe) {
        return false;
    }
    DWORD ignore = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                   SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
    // The flags must be set before the request is sent. Any step that fails gives false; the HTTP
    // status of the answer does not matter, since an answer of any kind proves that the handshake
    // went through.
    return ::WinHttpSetOption(probe.get(), WINHTTP_OPTION_SECURITY_FLAGS, &ignore, sizeof ignore) &&
           ::WinHttpSendRequest(probe.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
           ::WinHttpReceiveResponse(probe.get(), nullptr);
}

}  // namespace

std::string HttpGet(const FetchAddress& address, const std::string& url, std::string_view accept,
                    const DownloadProgress& progress) {
    const std::wstring wideUrl = Wide(url);
    // A registry on this machine is never asked through a proxy.
    const Handle session(::WinHttpOpen(L"mitsuketarou-import/" MITSUKETAROU_VERSION,
                                       WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                       WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) {
        throw RequestFailed(FetchFailure::Other, address, url, Describe(::GetLastError()), {});
    }
    ::WinHttpSetTimeouts(session.get(), 30000, 30000, 30000, 60000);
    // The session itself is opened to go direct. A proxy found here is set on the request further
    // down, and for a loopback address this stays empty.
    ProxyChoice proxy;
    if (!address.loopback) {
        proxy = UserProxyFor(session.get(), wideUrl);
    }
    const Handle connection(::WinHttpConnect(session.get(), Wide(address.host).c_str(),
                                             static_cast<INTERNET_PORT>(address.port), 0));
    if (!connection) {
        throw RequestFailed(FetchFailure::Other, address, url, Describe(::GetLastError()), {});
    }
    // CheckedAddress lets http through only for the loopback address, so a request that is not
    // secure stays on this machine.
    const bool secure = address.scheme == "https";
    const Handle request(::WinHttpOpenRequest(
        connection.get(), L"GET", Wide(address.path).c_str(), nullptr, WINHTTP_NO_REFERER,
        WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request) {
        throw RequestFailed(FetchFailure::Other, address, url, Describe(::GetLastError()), {});
    }
    const std::string proxyName = Narrow(proxy.proxy.c_str());
    if (!proxy.proxy.empty()) {
        WINHTTP_PROXY_INFO info{};
        info.dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
        // The structure wants pointers to writable text, which data() gives on these non-const
        // strings; a null bypass pointer stands for no bypass list.
        info.lpszProxy = proxy.proxy.data();
        info.lpszProxyBypass = proxy.bypass.empty() ? nullptr : proxy.bypass.data();
        ::WinHttpSetOption(request.get(), WINHTTP_OPTION_PROXY, &info, sizeof info);
    }
    // Redirects: never from https to http (WinHTTP's own rule); none at all from a plain http
    // registry on this machine, which must not send the request elsewhere unencrypted.
    if (!secure) {
        DWORD disable = WINHTTP_DISABLE_REDIRECTS;
        ::WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof disable);
    }
    // SecureFailure writes here through the context value, and failed reads it afterwards. The
    // option and the callback must both be set before the request is sent, or the reason for a
    // failed handshake is lost.
    DWORD certificateFlags = 0;
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&certificateFlags);
    ::WinHttpSetOption(request.get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
    ::WinHttpSetStatusCallback(request.get(), SecureFailure, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE,
                               0);
    const std::wstring headers = L"Accept: " + Wide(accept);
    // Turns an error number into the exception to throw. The number comes in as an argument
    // because the calls made inside, such as the probe handshake, may overwrite the thread's last
    // error.
    const auto failed = [&](DWORD error) {
        const std::string detail = Describe(error);
        switch (error) {
            case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
                // A handshake that failed: the certificate's fault when WinHTTP said so, or when
                // the same handshake succeeds without the certificate checks (Wine reports an
                // untrusted certificate only this way), else the connection's.
                if (certificateFlags == 0 && !HandshakeWithoutChecks(connection.get(), address)) {
                    return RequestFailed(FetchFailure::Other, address, url,
                                         "安全な接続を確立できません: " + detail, {});
                }
                [[fallthrough]];
            case ERROR_WINHTTP_SECURE_FAILURE:
            case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
            case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
            case ERROR_WINHTTP_SECURE_INVALID_CA:
            case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
            case ERROR_WINHTTP_SECURE_CERT_REVOKED:
            case ERROR_WINHTTP_SECURE_INVALID_CERT: {
                // When the probe alone showed that the certificate was at fault, certificateFlags
                // is still 0, problem is empty and the message carries only the system's words.
                const std::string problem = CertificateProblem(certificateFlags);
                return RequestFailed(FetchFailure::Certificate, address, url,
                                     problem.empty() ? detail : problem + ": " + detail, {});
            }
            case ERROR_WINHTTP_NAME_NOT_RESOLVED:
            case ERROR_WINHTTP_CANNOT_CONNECT:
            case ERROR_WINHTTP_TIMEOUT:
            case ERROR_WINHTTP_CONNECTION_ERROR:
                // With a proxy chosen, the connection that failed was most likely the one to the
                // proxy, so the message names it; without one the user is told they are offline.
                return RequestFailed(
                    proxy.proxy.empty() ? FetchFailure::Offline : FetchFailure::Proxy, address, url,
                    detail, proxyName);
            default:
                return RequestFailed(FetchFailure::Other, address, url, detail, {});
        }
    };
    // The length counts UTF-16 units, not bytes. WinHttpReceiveResponse runs only if sending
    // worked, and the error is read straight after whichever call failed.
    if (!::WinHttpSendRequest(request.get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                              WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !::WinHttpReceiveResponse(request.get(), nullptr)) {
        throw failed(::GetLastError());
    }
    DWORD code = 0;
    // Holds the buffer's size in bytes on the way in. The number flag makes WinHTTP write a DWORD
    // instead of text.
    DWORD size = sizeof code;
    ::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX);
    // This status comes from the proxy and not from the registry, so it is taken out before the
    // general check, which would blame url for it.
    if (code == HTTP_STATUS_PROXY_AUTH_REQ) {
        throw RequestFailed(FetchFailure::Proxy, address, url, "HTTP 407: 認証が必要です",
                            proxyName);
    }
    if (code != HTTP_STATUS_OK) {
        throw FetchError(url + " が HTTP " + std::to_string(code) +
                         " を返しました。何も書き込んでいません");
    }
    std::uint64_t total = 0;
    // The length is read as text and parsed as 64 bits, since the numeric form of the query yields
    // only 32. Without the header total stays 0, which tells progress that the size is unknown.
    wchar_t length[32] = L"";
    DWORD lengthSize = sizeof length;
    if (::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_CONTENT_LENGTH,
                              WINHTTP_HEADER_NAME_BY_INDEX, length, &lengthSize,
                              WINHTTP_NO_HEADER_INDEX)) {
        total = std::wcstoull(length, nullptr, 10);
    }
    std::string body;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD got = 0;
        if (!::WinHttpReadData(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                               &got)) {
            throw failed(::GetLastError());
        }
        // A successful read of no bytes marks the end of the body.
        if (got == 0) {
            break;
        }
        // Tested before the append: a body of exactly 64 MiB passes, and one byte more ends the
        // download even when the server announced no length or a smaller one.
        if (body.size() + got > MaxDownloadBytes) {
            throw RequestFailed(FetchFailure::Other, address, url,
                                "64 MiB を超えたので打ち切りました", {});
        }
        body.append(buffer.data(), got);
        if (progress) {
            progress(body.size(), total);
        }
    }
    // A connection that closes early can look like a normal end. With 1000 bytes announced and 600
    // received, the message shows 600 / 1000. With no announced length there is nothing to
    // compare.
    if (total != 0 && body.size() != total) {
        throw RequestFailed(FetchFailure::Other, address, url,
                            "途中で切れました (" + std::to_string(body.size()) + " / " +
                                std::to_string(total) + " バイト)",
                            {});
    }
    return body;
}
