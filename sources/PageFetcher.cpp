#include "PageFetcher.h"

#include <curl/curl.h>

namespace ravelin {

PageFetcher::PageFetcher(HttpSettings settings) : settings_(settings) {
    CURL* h = curl_.get();
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // An empty cookie file switches the in-memory cookie engine on; the handle keeps
    // the cookies for as long as this fetcher lives.
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
}

FetchResult PageFetcher::FetchPage(const QString& address) {
    const QByteArray url = address.toUtf8();
    curl_easy_setopt(curl_.get(), CURLOPT_URL, url.constData());
    HttpResponse response = curl_.perform(settings_);
    if (!response.answered())
        return {std::nullopt, response.failure};
    return {std::move(response.body), {}};
}

} // namespace ravelin
