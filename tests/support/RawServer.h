#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ravelin::test {

// A server on 127.0.0.1 that misbehaves at the byte level: for every connection it reads
// the request head and hands the socket to a script, which writes whatever it likes for
// as long as it likes (until the client hangs up or the server is destroyed).
class RawServer {
public:
    // The socket, the request head, and whether the server is shutting down.
    using Script =
        std::function<void(int socket, const QByteArray& request, const std::atomic<bool>& stopping)>;

    explicit RawServer(Script script) : script_(std::move(script)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 16);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~RawServer() {
        stopping_ = true;
        acceptor_.join();
        for (std::thread& t : connections_)
            t.join();
        ::close(listener_);
    }

    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int port() const { return port_; }
    QByteArray url(const QByteArray& path = "/") const {
        return "http://127.0.0.1:" + QByteArray::number(port_) + path;
    }

    // Writes all of `bytes`; false once the client has gone.
    static bool send(int socket, const QByteArray& bytes) {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n =
                ::send(socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    // Sleeps up to `time`, waking early when the server shuts down; false then.
    static bool pause(std::chrono::milliseconds time, const std::atomic<bool>& stopping) {
        const auto until = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < until) {
            if (stopping)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return !stopping;
    }

private:
    void acceptLoop() {
        while (!stopping_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int socket = ::accept(listener_, nullptr, nullptr);
            if (socket < 0)
                continue;
            connections_.emplace_back([this, socket] {
                const QByteArray request = readHead(socket);
                script_(socket, request, stopping_);
                ::shutdown(socket, SHUT_RDWR);
                ::close(socket);
            });
        }
    }

    QByteArray readHead(int socket) {
        QByteArray head;
        char buffer[4096];
        while (!stopping_ && !head.contains("\r\n\r\n")) {
            pollfd p{socket, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            head.append(buffer, n);
        }
        return head;
    }

    Script script_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::vector<std::thread> connections_; // touched by the acceptor thread only, then joined
};

} // namespace ravelin::test
