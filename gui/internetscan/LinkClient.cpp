#include "gui/internetscan/LinkClient.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <new>

namespace ravelin {

namespace {

QByteArray withoutFragment(QByteArray target) {
    const qsizetype hash = target.indexOf('#');
    if (hash >= 0)
        target.truncate(hash);
    return target;
}

// The folder of a request target: its path up to and including the last slash.
QByteArray folderOf(const QByteArray& target) {
    qsizetype end = target.indexOf('?');
    if (end < 0)
        end = target.size();
    const qsizetype slash = target.lastIndexOf('/', end - 1);
    return slash < 0 ? QByteArray("/") : target.left(slash + 1);
}

bool isSchemeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

constexpr char kNoHostYet[] = "в ссылке нет адреса сайта, а до неё ничего не загружалось";

std::variant<LinkRequest, QString> absoluteLink(const QByteArray& scheme, const QByteArray& rest,
                                                const std::optional<LinkRequest>& previous) {
    if (scheme.compare("http", Qt::CaseInsensitive) != 0)
        return QStringLiteral("поддерживаются только адреса http://");
    qsizetype end = 0;
    while (end < rest.size() && rest[end] != '/' && rest[end] != '?' && rest[end] != '#')
        ++end;
    QByteArray authority = rest.left(end);
    const qsizetype at = authority.lastIndexOf('@');
    if (at >= 0)
        authority.remove(0, at + 1);
    LinkRequest request;
    request.host = authority;
    QByteArray port;
    const qsizetype colon = authority.lastIndexOf(':');
    if (colon >= 0 && colon > authority.lastIndexOf(']')) {
        request.host = authority.left(colon);
        port = authority.mid(colon + 1);
    }
    if (request.host.isEmpty()) {
        // Like a link without a scheme: the previous server.
        if (!previous)
            return QString::fromUtf8(kNoHostYet);
        request.host = previous->host;
        request.port = previous->port;
    }
    if (!port.isEmpty()) {
        bool ok = false;
        request.port = port.toInt(&ok);
        if (!ok || request.port <= 0 || request.port > 65535)
            return QStringLiteral("неверный номер порта");
    }
    request.target = withoutFragment(rest.mid(end));
    if (!request.target.startsWith('/'))
        request.target.prepend('/');
    return request;
}

} // namespace

std::variant<LinkRequest, QString> resolveLink(const QByteArray& link,
                                               const std::optional<LinkRequest>& previous) {
    QByteArray raw = link;
    raw.replace('\\', '/');
    const qsizetype sep = raw.indexOf("://");
    if (sep > 0 && std::all_of(raw.cbegin(), raw.cbegin() + sep, isSchemeChar))
        return absoluteLink(raw.left(sep), raw.mid(sep + 3), previous);
    if (!previous)
        return QString::fromUtf8(kNoHostYet);
    LinkRequest request = *previous;
    const QByteArray path = withoutFragment(raw);
    if (path.isEmpty())
        request.target = folderOf(previous->target);
    else if (path.startsWith('/'))
        request.target = path;
    else
        request.target = folderOf(previous->target) + path;
    return request;
}

void LinkClient::ShareDeleter::operator()(void* share) const {
    curl_share_cleanup(share);
}

LinkClient::LinkClient(HttpSettings settings)
    : settings_(settings), cookies_(new QNetworkCookieJar), connections_(curl_share_init()) {
    if (!connections_)
        throw std::bad_alloc();
    // Open connections (and looked-up names) outlive each request's handle here, so a
    // list of links on one server still travels over one connection.
    curl_share_setopt(connections_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(connections_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

LinkClient::~LinkClient() = default;

FetchResult LinkClient::get(const QByteArray& link) {
    auto resolved = resolveLink(link, previous_);
    if (auto* reason = std::get_if<QString>(&resolved))
        return {std::nullopt, *reason};
    const LinkRequest request = std::get<LinkRequest>(std::move(resolved));
    previous_ = request;

    const QByteArray hostHeader =
        request.port == 80 ? request.host : request.host + ':' + QByteArray::number(request.port);
    const QUrl cookieUrl = QUrl::fromEncoded("http://" + hostHeader + request.target, QUrl::TolerantMode);

    // libcurl always puts a Host header of its own, or the one it is given, right after
    // the request line. Its own is switched off ("Host:" with no value) and ours rides in
    // the same custom line as Content-Type, so the head keeps the fixed order.
    QList<QByteArray> headers = {
        "Host:",
        "Content-Type: text/html\r\nHost: " + hostHeader,
        "Accept: text/html, */*",
        "User-Agent: Mozilla/3.0 (compatible; Indy Library)",
    };
    const QList<QNetworkCookie> held = cookies_->cookiesForUrl(cookieUrl);
    if (!held.isEmpty()) {
        QByteArray line = "Cookie: ";
        for (qsizetype i = 0; i < held.size(); ++i) {
            if (i > 0)
                line += "; ";
            line += held[i].toRawForm(QNetworkCookie::NameAndValueOnly);
        }
        headers.append(line);
    }
    curl_slist* list = nullptr;
    for (const QByteArray& header : headers)
        list = curl_slist_append(list, header.constData());
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(list, curl_slist_free_all);

    // A fresh handle for every link: with one handle kept across requests, libcurl 7.88
    // was seen reading memory it had freed after certain malformed answers (found by the
    // fuzzer), and the pages of a link list come from anywhere. Cookies live in our jar.
    CurlHandle curl;
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(h, CURLOPT_SHARE, connections_.get());
    const QByteArray url = "http://" + request.host + ':' + QByteArray::number(request.port) + '/';
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_REQUEST_TARGET, request.target.constData());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);
    HttpResponse response = curl.perform(settings_);
    if (!response.answered())
        return {std::nullopt, response.failure};

    for (const QByteArray& value : response.headerValues("Set-Cookie"))
        cookies_->setCookiesFromUrl(QNetworkCookie::parseCookies(value), cookieUrl);

    if (response.status >= 300 && response.status < 400)
        return {std::nullopt,
                QStringLiteral("сервер перенаправляет на другой адрес (код %1)").arg(response.status)};
    if (response.status < 200 || response.status >= 300)
        return {std::nullopt, QStringLiteral("сервер ответил кодом %1").arg(response.status)};
    if (!response.headerValues("Location").isEmpty())
        return {std::nullopt, QStringLiteral("сервер перенаправляет на другой адрес")};
    return {std::move(response.body), {}};
}

} // namespace ravelin
