#include "gui/internetscan/SystemProxy.h"

namespace ravelin {

// libcurl reads http_proxy, https_proxy and no_proxy itself.
ProxyChoice SystemProxyFor(const std::string&) {
    return {};
}

} // namespace ravelin
