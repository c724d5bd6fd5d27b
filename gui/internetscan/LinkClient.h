#pragma once

#include "gui/internetscan/HttpTransfer.h"
#include "gui/internetscan/PageFetcher.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

class QNetworkCookieJar;

namespace ravelin {

// Where one link of a link list is requested: the server and the request target
// exactly as the list wrote it.
struct LinkRequest {
    QByteArray host;
    int port = 80;
    QByteArray target;
};

// Resolves `link`, the bytes of a link list's row, against the previous request:
// backslashes become forward slashes and nothing else is encoded; a link without a host
// ("page.html", "/page.html", "http:///page.html") takes the previous host and port, an
// empty one the previous folder. Only "http" is served. On failure, the reason.
std::variant<LinkRequest, QString> resolveLink(const QByteArray& link,
                                               const std::optional<LinkRequest>& previous);

// The HTTP client of the link-list run. It sends a fixed, small request (the headers
// in a fixed order), follows no redirects, uses no proxy, decodes nothing and keeps its
// own cookies, which go back only to the hosts and paths that set them.
class LinkClient {
public:
    explicit LinkClient(HttpSettings settings = {});
    ~LinkClient();

    // The raw body of a 2xx answer without Location; otherwise the reason it failed.
    // `link` is the row's bytes as the list's file holds them.
    FetchResult get(const QByteArray& link);
    // A link typed as text goes as UTF-8.
    FetchResult get(const QString& link) { return get(link.toUtf8()); }

    HttpSettings& settings() { return settings_; }

private:
    HttpSettings settings_;
    std::unique_ptr<QNetworkCookieJar> cookies_;
    struct ShareDeleter {
        void operator()(void* share) const;
    };
    std::unique_ptr<void, ShareDeleter> connections_; // a libcurl share of open connections
    std::optional<LinkRequest> previous_;
};

} // namespace ravelin
