#include "gui/internetscan/PageFetcher.h"
#include "gui/internetscan/SystemProxy.h"

#include <curl/curl.h>

#include <new>

namespace ravelin {

void PageFetcher::ShareDeleter::operator()(void* share) const {
    curl_share_cleanup(share);
}

PageFetcher::PageFetcher(HttpSettings settings) : settings_(settings), cookies_(curl_share_init()) {
    if (!cookies_)
        throw std::bad_alloc();
    // The cookies servers set outlive each request's handle in this share, for as long
    // as the fetcher lives (the program's life).
    curl_share_setopt(cookies_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

PageFetcher::~PageFetcher() = default;

FetchResult PageFetcher::FetchPage(const QString& address) {
    // A fresh handle for every request: with one handle kept across requests, libcurl
    // 7.88 was seen reading memory it had freed after certain malformed answers.
    CurlHandle curl;
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SHARE, cookies_.get());
    // An empty cookie file switches the in-memory cookie engine on.
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
    // A blank is not allowed in an address, but one typed or pasted means itself.
    const QByteArray url = address.toUtf8().replace(' ', "%20");
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    const ProxyChoice proxy =
        SystemProxyFor(address.startsWith(QLatin1String("https:"), Qt::CaseInsensitive) ? "https" : "http");
    if (!proxy.proxy.empty()) {
        curl_easy_setopt(h, CURLOPT_PROXY, proxy.proxy.c_str());
        curl_easy_setopt(h, CURLOPT_NOPROXY, proxy.noProxy.c_str());
    }
    HttpResponse response = curl.perform(settings_);
    if (response.cutShort)
        return {std::move(response.body), response.failure};
    if (!response.answered())
        return {std::nullopt, response.failure};
    return {std::move(response.body), {}};
}

} // namespace ravelin
