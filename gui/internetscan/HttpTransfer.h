#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>

typedef void CURL;

namespace ravelin {

// Limits every request of the internet scan obeys. Tests shorten the time-outs.
struct HttpSettings {
    // Time allowed to open the connection.
    std::chrono::milliseconds connectTimeout{30000};
    // Time allowed to pass without a single byte from the server; within each such
    // period at least 1 KB of the page must arrive, so a trickle cannot hold a scan.
    std::chrono::milliseconds idleTimeout{60000};
    // A larger body fails the request instead of exhausting memory.
    qint64 bodyCap = qint64(64) << 20;
    // "host:port:connect-host:connect-port" entries that send a named server's traffic
    // elsewhere; empty in the program, used by tests to reach their own servers.
    QList<QByteArray> connectTo;
};

// What one transfer brought back. `failure` is empty when the server answered; it then
// holds the reason, in the user's language, why no complete answer came.
struct HttpResponse {
    long status = 0;
    QByteArray body;
    QList<QByteArray> headers; // header lines of the final answer, without line ends
    QString failure;
    // The head of the final answer arrived, but its body broke off (the connection closed
    // or went quiet); `body` then holds the part that arrived, `failure` why it ended.
    bool cutShort = false;

    bool answered() const { return failure.isEmpty(); }
    // The value of the first header `name` (case-insensitive), or a null array.
    QByteArray header(const QByteArray& name) const;
    QList<QByteArray> headerValues(const QByteArray& name) const;
};

// Owns one libcurl easy handle. The handle keeps its connections (and, when switched
// on, its cookies) between transfers, so one is kept per client for the program's life.
class CurlHandle {
public:
    CurlHandle();
    ~CurlHandle();
    CurlHandle(const CurlHandle&) = delete;
    CurlHandle& operator=(const CurlHandle&) = delete;

    CURL* get() const { return handle_; }

    // Runs the transfer configured on the handle with the settings' time-outs and body
    // cap. On the user-interface thread the windows keep painting meanwhile.
    HttpResponse perform(const HttpSettings& settings);

private:
    CURL* handle_;
};

// A size as the reasons and warnings give it: "64 МБ", "1,5 КБ", "34 байта".
QString sizeText(qint64 bytes);

} // namespace ravelin
