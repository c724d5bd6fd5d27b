/*
 * Serves canned HTTP answers from a worker object that lives on its own thread. The constructor
 * starts the thread and has the worker listen there; from then on sockets, buffers and the handler
 * are used on that thread. Each complete request head is recorded and then given to the handler,
 * whose reply is written back. Tests read the recorded heads from their own thread through a
 * mutex.
 */
#include "TestHttpServer.h"

#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <map>

namespace ravelin::test {

class TestHttpServer::Worker : public QObject {
public:
    explicit Worker(Handler handler) : handler_(std::move(handler)) {}

    quint16 listen() {
        // Created here and not in the constructor, because listen() runs on the worker's thread
        // and the server must belong to it. A failed listen returns 0, which becomes the port.
        server_ = new QTcpServer(this);
        if (!server_->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_->nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return server_->serverPort();
    }

    QList<QByteArray> requests() const {
        QMutexLocker lock(&mutex_);
        return requests_;
    }

private:
    void serve(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        qsizetype end;
        // A head may arrive in pieces or several may arrive at once. "GET /a HTTP/1.1\r\n\r\nGET
        // /b" yields one request and leaves "GET /b" buffered until more data comes.
        while ((end = buffer.indexOf("\r\n\r\n")) >= 0) {
            const QByteArray request = buffer.left(end + 4);
            buffer.remove(0, end + 4);
            {
                // The lock ends before the handler runs, so a handler may call requests() without
                // deadlock and finds the current request already in the list.
                QMutexLocker lock(&mutex_);
                requests_.append(request);
            }
            const Reply reply = handler_(request);
            if (reply.hang)
                continue;
            socket->write(reply.bytes);
            // disconnectFromHost() sends the pending bytes before it closes. The match is exact,
            // including letter case.
            if (reply.bytes.contains("\r\nConnection: close\r\n"))
                socket->disconnectFromHost();
        }
    }

    Handler handler_;
    QTcpServer* server_ = nullptr;
    std::map<QTcpSocket*, QByteArray> buffers_;
    // Guards requests_ alone; the other members stay on the worker's thread.
    mutable QMutex mutex_;
    QList<QByteArray> requests_;
};

TestHttpServer::TestHttpServer(Handler handler) : thread_(std::make_unique<QThread>()) {
    // Has no parent, since moveToThread() refuses an object with one.
    worker_ = new Worker(std::move(handler));
    worker_->moveToThread(thread_.get());
    thread_->start();
    // Blocks until the worker listens, so port_ is set when the constructor returns. The thread
    // must already be running, or this call would never finish.
    QMetaObject::invokeMethod(
        worker_, [this] { port_ = worker_->listen(); }, Qt::BlockingQueuedConnection);
}

TestHttpServer::~TestHttpServer() {
    // The worker's sockets must be destroyed on their own thread, and that needs its event loop,
    // so this comes before quit(). Waiting afterwards matters because destroying a running QThread
    // aborts the program.
    QMetaObject::invokeMethod(
        worker_, [this] { delete worker_; }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

QString TestHttpServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

QList<QByteArray> TestHttpServer::requests() const {
    return worker_->requests();
}

QByteArray TestHttpServer::connectTo(const QByteArray& host, int hostPort) const {
    return host + ':' + QByteArray::number(hostPort) + ":127.0.0.1:" + QByteArray::number(port_);
}

QByteArray TestHttpServer::response(int status, const QByteArray& body, const QList<QByteArray>& headers) {
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
    bool coded = false;
    for (const QByteArray& header : headers) {
        bytes += header + "\r\n";
        coded = coded || header.startsWith("Transfer-Encoding:");
    }
    if (!coded)
        bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return bytes + "\r\n" + body;
}

QByteArray TestHttpServer::target(const QByteArray& request) {
    const qsizetype first = request.indexOf(' ');
    // For "GET /a?b HTTP/1.1\r\n" the spaces are at 3 and 8, so four characters from 4 give
    // "/a?b". Another protocol version gives an empty result.
    const qsizetype second = request.indexOf(" HTTP/1.1\r\n");
    return first < 0 || second < 0 ? QByteArray() : request.mid(first + 1, second - first - 1);
}

} // namespace ravelin::test
