#include "gui/internetscan/SystemProxy.h"

#include <gtest/gtest.h>

using namespace ravelin;

// The Windows user's proxy setting in libcurl's terms, for each scheme.
TEST(SystemProxy, WindowsSettingsBecomeLibcurlOptions) {
    struct Case {
        const char* proxy;
        const char* bypass;
        const char* scheme;
        const char* expectedProxy;
        const char* expectedNoProxy;
    } cases[] = {
        {"", "", "http", "", ""},
        {"", "<local>", "http", "", ""}, // a bypass list alone changes nothing
        {"proxy.corp:3128", "", "https", "proxy.corp:3128", ""},
        {"http=web:80;https=secure:443", "", "http", "web:80", ""},
        {"http=web:80;https=secure:443", "", "https", "secure:443", ""},
        {"http=web:80", "", "https", "", ""}, // no entry for the scheme: direct
        {"ftp=f:21;any:8080", "", "https", "any:8080", ""},
        {"p:1", "<local>;*.corp.example; intranet ;*", "http", "p:1",
         "localhost,127.0.0.1,::1,corp.example,intranet"},
    };
    for (const Case& c : cases) {
        const ProxyChoice choice = ProxyFromWindowsSettings(c.proxy, c.bypass, c.scheme);
        EXPECT_EQ(choice.proxy, c.expectedProxy) << c.proxy << " / " << c.scheme;
        EXPECT_EQ(choice.noProxy, c.expectedNoProxy) << c.bypass;
    }
}
