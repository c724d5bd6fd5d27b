#include "SystemProxy.h"

#include <windows.h>

#include <winhttp.h>

namespace ravelin {
namespace {

std::string toUtf8(const wchar_t* wide) {
    if (!wide)
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), n, nullptr, nullptr);
    return out;
}

} // namespace

// The proxy the user set for the browser. An automatic configuration script is not
// run: such a setting fetches directly, as a browser without the script would.
ProxyChoice SystemProxyFor(const std::string& scheme) {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config))
        return {};
    const ProxyChoice choice =
        ProxyFromWindowsSettings(toUtf8(config.lpszProxy), toUtf8(config.lpszProxyBypass), scheme);
    for (LPWSTR text : {config.lpszAutoConfigUrl, config.lpszProxy, config.lpszProxyBypass})
        if (text)
            GlobalFree(text);
    return choice;
}

} // namespace ravelin
