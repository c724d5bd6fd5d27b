/*
 * Turns a Windows proxy setting and its bypass list into libcurl's terms by cutting both strings
 * into entries and translating each, keeping no state between calls.
 */
#include "gui/internetscan/SystemProxy.h"

#include <string_view>
#include <vector>

namespace ravelin {
namespace {

// The parts are views into `text`, which must outlive them; neighbouring separators yield no empty
// part.
std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    while (from <= text.size()) {
        // Past the last separator the search gives npos; capped at the size, it makes `from` size
        // + 1, which ends the loop.
        const std::size_t end = std::min(text.find_first_of(separators, from), text.size());
        if (end > from)
            parts.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return parts;
}

} // namespace

ProxyChoice ProxyFromWindowsSettings(const std::string& proxy, const std::string& bypass,
                                     const std::string& scheme) {
    ProxyChoice choice;
    // "host:port" serves every scheme; "scheme=host:port" entries name their own.
    for (const std::string_view entry : split(proxy, "; \t")) {
        const std::size_t eq = entry.find('=');
        if (eq == std::string_view::npos) {
            // Only a fallback, so the search goes on: "a:1;http=b:2" gives b:2 for http and a:1
            // for https.
            if (choice.proxy.empty())
                choice.proxy = entry;
        } else if (entry.substr(0, eq) == scheme) {
            choice.proxy = entry.substr(eq + 1);
            break;
        }
    }
    if (choice.proxy.empty())
        return {};
    for (std::string_view host : split(bypass, "; \t")) {
        std::string item;
        if (host == "<local>") {
            item = "localhost,127.0.0.1,::1";
        } else {
            // libcurl matches a domain's hosts by the domain itself.
            while (host.starts_with("*."))
                host.remove_prefix(2);
            // "*.corp.example" has become "corp.example" by now; an entry still holding a star,
            // such as "10.*", is left out.
            if (host.empty() || host.find('*') != std::string_view::npos)
                continue;
            item = host;
        }
        if (!choice.noProxy.empty())
            choice.noProxy += ',';
        choice.noProxy += item;
    }
    return choice;
}

} // namespace ravelin
