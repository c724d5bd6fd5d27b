#include "HostileSupport.h"
#include "RawServer.h"
#include "gui/internetscan/HttpTransfer.h"
#include "gui/internetscan/LinkClient.h"
#include "gui/internetscan/PageFetcher.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ravelin;
using namespace std::chrono_literals;
using ravelin::test::RawServer;

namespace {

constexpr auto kIdle = 500ms;
constexpr qint64 kCap = 64 * 1024;

// What a misbehaving server sends for each request target.
void misbehave(int socket, const QByteArray& request, const std::atomic<bool>& stopping) {
    const QByteArray target = request.split(' ').value(1);
    const auto send = [&](const QByteArray& bytes) { return RawServer::send(socket, bytes); };
    if (target == "/silent") {
        RawServer::pause(60s, stopping);
    } else if (target == "/trickle-head" || target == "/trickle-body") {
        // A byte every 50 ms: never idle for long, never done. libcurl reports a header
        // only once its line is complete, so a trickled head looks like silence.
        if (target == "/trickle-body")
            send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        else
            send("HTTP/1.1 200 OK\r\nX-Slow: ");
        while (send("a") && RawServer::pause(50ms, stopping)) {
        }
    } else if (target == "/endless" || target == "/endless-chunked") {
        const bool chunked = target == "/endless-chunked";
        send(chunked ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" : "HTTP/1.1 200 OK\r\n\r\n");
        const QByteArray block(16 * 1024, 'z');
        const QByteArray piece = chunked ? "4000\r\n" + block + "\r\n" : block;
        while (!stopping && send(piece)) {
        }
    } else if (target == "/garbage-status") {
        send("HTTP/1.1 two hundred OK\r\nContent-Length: 2\r\n\r\nhi");
    } else if (target == "/not-http") {
        send("SSH-2.0-OpenSSH_9.2\r\n\r\n");
    } else if (target == "/short-body") {
        send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nonly ten b");
    } else if (target == "/bad-chunk-size") {
        send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nzz\r\nxx\r\n0\r\n\r\n");
    } else if (target == "/cut-chunked") {
        send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100\r\nonly part of it");
    } else if (target == "/huge-header") {
        send("HTTP/1.1 200 OK\r\nX-Big: ");
        const QByteArray block(64 * 1024, 'h');
        for (int i = 0; i < 160 && send(block); ++i) { // 10 MB in one line
        }
        send("\r\nContent-Length: 2\r\n\r\nhi");
    } else if (target == "/many-headers") {
        QByteArray head = "HTTP/1.1 200 OK\r\n";
        for (int i = 0; i < 200'000; ++i)
            head += "X-" + QByteArray::number(i) + ": v\r\n";
        send(head + "Content-Length: 2\r\n\r\nhi");
    } else if (target == "/loop") {
        send("HTTP/1.1 302 Found\r\nLocation: /loop\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    } else if (target == "/steady") {
        // Slow but steady, with a pause near the idle limit: a page, not a failure.
        send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        for (int i = 0; i < 8 && send(QByteArray(2048, 's')); ++i)
            RawServer::pause(i == 4 ? kIdle * 4 / 5 : 100ms, stopping);
    } else if (target == "/hang-up") {
        // Closes without a byte.
    } else {
        send(
            "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 27\r\n\r\nstill here@site.example ok\n");
    }
}

struct Case {
    QByteArray path;
    QString reasonPart; // a part of the failure; empty: any failure
    // How the page that the page fetcher keeps begins, when the answer broke off in its
    // body; null: it keeps nothing. The link client never keeps a page that broke off.
    QByteArray kept = {};
};

// Every case ends in a failure within a few idle time-outs, and the same client serves
// the next request as if nothing had happened.
template <typename Client, typename Get>
void expectFailures(Client& client, Get get, const RawServer& server, const std::vector<Case>& cases,
                    bool keepsWhatArrived) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        FetchResult result;
        const auto time = test::timed([&] { result = get(client, QString::fromLatin1(server.url(c.path))); });
        if (keepsWhatArrived && !c.kept.isNull()) {
            ASSERT_TRUE(result.body);
            EXPECT_TRUE(result.body->startsWith(c.kept)) << result.body->left(80).toStdString();
        } else {
            EXPECT_FALSE(result.body) << result.body->left(80).toStdString();
        }
        EXPECT_FALSE(result.failure.isEmpty());
        EXPECT_TRUE(result.failure.contains(c.reasonPart)) << result.failure.toStdString();
        EXPECT_LT(time, 10 * kIdle);
        const FetchResult next = get(client, QString::fromLatin1(server.url("/fine")));
        EXPECT_EQ(next.body, QByteArray("still here@site.example ok\n"));
    }
}

// Every misbehaviour both clients meet alike, with the redirect loop, where they differ.
std::vector<Case> failuresWith(Case loop) {
    return {
        {"/silent", "0,5 с"},
        {"/trickle-head", "0,5 с"},
        {"/trickle-body", "медленно", "a"},
        {"/endless", "64 КБ"},
        {"/endless-chunked", "64 КБ"},
        {"/garbage-status", ""},
        {"/not-http", ""},
        {"/short-body", "прервано", "only ten b"},
        {"/bad-chunk-size", "", "hello"},
        {"/cut-chunked", "прервано", "only part of it"},
        {"/huge-header", ""},
        {"/many-headers", ""},
        std::move(loop),
        {"/hang-up", "прервано"},
    };
}

HttpSettings shortened() {
    HttpSettings settings;
    settings.connectTimeout = 2s;
    settings.idleTimeout = kIdle;
    settings.bodyCap = kCap;
    return settings;
}

} // namespace

TEST(HostileWeb, LinkClientFailsEachMisbehaviourInTime) {
    RawServer server(misbehave);
    LinkClient client(shortened());
    // The link client follows no redirect: the loop fails at its first answer.
    expectFailures(
        client, [](LinkClient& c, const QString& link) { return c.get(link); }, server,
        failuresWith({"/loop", "302"}), false);
}

// The page fetcher keeps the part of a page that arrived before the answer broke off.
TEST(HostileWeb, PageFetcherFailsEachMisbehaviourInTime) {
    RawServer server(misbehave);
    PageFetcher fetcher(shortened());
    expectFailures(
        fetcher, [](PageFetcher& f, const QString& address) { return f.FetchPage(address); }, server,
        failuresWith({"/loop", "перенаправлений"}), true);
}

TEST(HostileWeb, SlowButSteadyPagesStillArrive) {
    RawServer server(misbehave);
    LinkClient client(shortened());
    PageFetcher fetcher(shortened());
    const QString address = QString::fromLatin1(server.url("/steady"));
    const QByteArray page(8 * 2048, 's');
    FetchResult result = client.get(address);
    EXPECT_EQ(result.body, page) << result.failure.toStdString();
    result = fetcher.FetchPage(address);
    EXPECT_EQ(result.body, page) << result.failure.toStdString();
}
