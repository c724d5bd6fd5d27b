#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QThread;

namespace ravelin::test {

// A small HTTP server on 127.0.0.1 for the tests, running on its own thread. It records
// the raw bytes of every request head and answers with whatever the handler returns.
class TestHttpServer {
public:
    struct Reply {
        QByteArray bytes;
        bool hang = false; // accept the request and never answer
    };
    using Handler = std::function<Reply(const QByteArray& request)>;

    explicit TestHttpServer(Handler handler);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    quint16 port() const { return port_; }
    QString url(const QString& path) const;
    QList<QByteArray> requests() const;
    // "host:80:127.0.0.1:port", for HttpSettings::connectTo.
    QByteArray connectTo(const QByteArray& host, int hostPort = 80) const;

    // A complete answer; Content-Length is added unless a header names a transfer coding.
    static QByteArray response(int status, const QByteArray& body, const QList<QByteArray>& headers = {});
    // The request target of a recorded request head.
    static QByteArray target(const QByteArray& request);

    class Worker;

private:
    std::unique_ptr<QThread> thread_;
    Worker* worker_ = nullptr;
    quint16 port_ = 0;
};

} // namespace ravelin::test
