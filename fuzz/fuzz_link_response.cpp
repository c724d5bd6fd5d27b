// The two clients' handling of whatever a server answers: a loopback server replies to
// every request with the bytes libFuzzer makes up, then closes the connection. The link
// client must end every request with a body or a reason, the page fetcher (which follows
// redirects, all of them sent back to the same server) with a body, a reason, or the part
// of a body that arrived and a reason; both within their time-outs and their body cap.
#include "gui/internetscan/LinkClient.h"
#include "gui/internetscan/PageFetcher.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

class ReplyServer {
public:
    ReplyServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            std::abort();
        port_ = ntohs(addr.sin_port);
        std::thread([this] { serve(); }).detach();
    }

    int port() const { return port_; }
    void setReply(QByteArray reply) {
        std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
    }

private:
    void serve() {
        for (;;) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                continue;
            // Read the request head (bounded), then answer and close.
            QByteArray request;
            char buf[4096];
            while (!request.contains("\r\n\r\n") && request.size() < 65536) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                request.append(buf, n);
            }
            QByteArray reply;
            {
                std::lock_guard lock(mutex_);
                reply = reply_;
            }
            qsizetype sent = 0;
            while (sent < reply.size()) {
                const ssize_t n =
                    ::send(fd, reply.constData() + sent, size_t(reply.size() - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    QByteArray reply_;
};

} // namespace

// The program runs its transfers on the application's thread, waiting on the sockets
// between passes of the event loop: the fuzzed client does the same.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ReplyServer server;
    static const ravelin::HttpSettings settings = [] {
        ravelin::HttpSettings s;
        s.connectTimeout = std::chrono::milliseconds(2000);
        s.idleTimeout = std::chrono::milliseconds(1000);
        s.bodyCap = 64 * 1024;
        // Wherever a redirect points, it reaches this server.
        s.connectTo = {"::127.0.0.1:" + QByteArray::number(server.port())};
        return s;
    }();
    static ravelin::LinkClient client(settings);
    static ravelin::PageFetcher fetcher(settings);

    server.setReply(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QString url = QStringLiteral("http://127.0.0.1:%1/page?q=1").arg(server.port());
    const ravelin::FetchResult link = client.get(url);
    if (link.body ? !link.failure.isEmpty() : link.failure.isEmpty())
        std::abort(); // exactly one of a body and a reason
    const ravelin::FetchResult page = fetcher.FetchPage(url);
    if (!page.body && page.failure.isEmpty())
        std::abort(); // a body, a reason, or both
    for (const ravelin::FetchResult* result : {&link, &page})
        if (result->body && result->body->size() > settings.bodyCap)
            std::abort();
    return 0;
}
