#pragma once

#include <string>

namespace ravelin {

// The proxy a browser of this system would use for an address, for the page fetcher.
struct ProxyChoice {
    std::string proxy;   // "host:port", or empty: libcurl's own choice (the *_proxy variables)
    std::string noProxy; // libcurl's list of hosts reached directly, comma-separated
};

// Windows keeps the current user's proxy as "host:port" or "http=host:port;https=..."
// with a bypass list such as "<local>;*.corp.example"; this turns them into libcurl's
// terms for an address of `scheme` ("http" or "https").
ProxyChoice ProxyFromWindowsSettings(const std::string& proxy, const std::string& bypass,
                                     const std::string& scheme);

// The system's setting for `scheme`: on Windows the current user's (WinHTTP's reading of
// the Internet settings); elsewhere empty, leaving it to the environment.
ProxyChoice SystemProxyFor(const std::string& scheme);

} // namespace ravelin
