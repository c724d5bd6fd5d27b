#pragma once

#include "gui/internetscan/HttpTransfer.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace ravelin {

// The result of fetching one address: the body, or the reason it could not be had; both
// when only a part of the page arrived: that part, and the reason the rest did not.
struct FetchResult {
    std::optional<QByteArray> body;
    QString failure;

    bool partial() const { return body && !failure.isEmpty(); }
};

// Fetches the single address of the internet scan the way a browser would: follows
// redirects, hands back the body of error pages too, speaks http and https (with the
// system's certificates), takes its proxy from the environment and keeps the cookies
// servers set in memory for as long as it lives (the program's life).
class PageFetcher {
public:
    explicit PageFetcher(HttpSettings settings = {});
    ~PageFetcher();

    // Any answer of the server yields a page (possibly empty), and so does the part of one
    // whose connection broke off or went quiet; nothing when the address cannot be opened.
    // A blank in the address is sent as "%20".
    FetchResult FetchPage(const QString& address);

    HttpSettings& settings() { return settings_; }

private:
    HttpSettings settings_;
    struct ShareDeleter {
        void operator()(void* share) const;
    };
    std::unique_ptr<void, ShareDeleter> cookies_; // a libcurl share holding the cookies
};

} // namespace ravelin
