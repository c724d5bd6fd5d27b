#include "gui/internetscan/SystemProxy.h"

#include <QString>

#include <windows.h>

#include <winhttp.h>

namespace ravelin {
namespace {

std::string utf8(const wchar_t* wide) {
    return wide ? QString::fromWCharArray(wide).toStdString() : std::string();
}

} // namespace

// The proxy the user set for the browser. An automatic configuration script is not
// run: such a setting fetches directly, as a browser without the script would.
ProxyChoice SystemProxyFor(const std::string& scheme) {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config))
        return {};
    const ProxyChoice choice =
        ProxyFromWindowsSettings(utf8(config.lpszProxy), utf8(config.lpszProxyBypass), scheme);
    for (LPWSTR text : {config.lpszAutoConfigUrl, config.lpszProxy, config.lpszProxyBypass})
        if (text)
            GlobalFree(text);
    return choice;
}

} // namespace ravelin
