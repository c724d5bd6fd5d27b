/*
 * Checks the link client from three sides: the exact bytes it sends, what it returns or refuses,
 * and how it completes a link from the one before. Requests go to a local server that records
 * them, with site names mapped to it so that no real host is contacted. A client remembers its
 * previous request and its cookies, so in several tables the cases depend on their order. The last
 * test calls the resolving function directly, without a server.
 */
#include "TestHttpServer.h"
#include "gui/internetscan/LinkClient.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace ravelin;
using ravelin::test::TestHttpServer;

namespace {

constexpr char kUserAgent[] = "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";

// Tests compare the whole request with this, so an extra header, a changed order or a missing line
// end fails. The Cookie line comes last and is left out when there is nothing to send.
QByteArray expectedRequest(const QByteArray& target, const QByteArray& host, const QByteArray& cookie = {}) {
    QByteArray r = "GET " + target + " HTTP/1.1\r\nContent-Type: text/html\r\nHost: " + host +
                   "\r\nAccept: text/html, */*\r\n" + kUserAgent;
    if (!cookie.isEmpty())
        r += "Cookie: " + cookie + "\r\n";
    return r + "\r\n";
}

// A client whose requests for site-a.qq, www.site-a.qq and site-b.qq (port 80) land on `server`.
LinkClient clientFor(const TestHttpServer& server) {
    // The mapping changes where the connection goes, not the request: the Host line still names
    // the site, which host and cookie checks depend on.
    HttpSettings settings;
    settings.connectTo = {server.connectTo("site-a.qq"), server.connectTo("www.site-a.qq"),
                          server.connectTo("site-b.qq")};
    return LinkClient(settings);
}

TestHttpServer okServer() {
    return TestHttpServer(
        [](const QByteArray&) { return TestHttpServer::Reply{TestHttpServer::response(200, "ok")}; });
}

} // namespace

TEST(LinkClient, SendsTheRequestByteForByte) {
    TestHttpServer server(
        [](const QByteArray&) { return TestHttpServer::Reply{TestHttpServer::response(200, "ok")}; });
    LinkClient client = clientFor(server);
    const QByteArray port = QByteArray::number(server.port());

    // A link without a path gets "/", also in front of a bare query, and "#top" is never sent. The
    // scheme may be in upper case. A port other than 80 stays in the Host line.
    struct Case {
        QString link;
        QByteArray expected;
    } cases[] = {
        // Backslashes turned round, the query left unencoded, the default port left out.
        {"http://site-a.qq/dir\\sub\\page.php?q=a%20b&name=Иван&x=<y>",
         expectedRequest("/dir/sub/page.php?q=a%20b&name=Иван&x=<y>", "site-a.qq")},
        {"http://site-a.qq", expectedRequest("/", "site-a.qq")},
        {"http://site-a.qq?x=1#top", expectedRequest("/?x=1", "site-a.qq")},
        {"HTTP://127.0.0.1:" + QString::fromLatin1(port) + "/page.html",
         expectedRequest("/page.html", "127.0.0.1:" + port)},
    };
    for (const Case& c : cases) {
        const FetchResult result = client.get(c.link);
        ASSERT_TRUE(result.body) << c.link.toStdString() << ": " << result.failure.toStdString();
        EXPECT_EQ(*result.body, "ok");
        EXPECT_EQ(server.requests().last(), c.expected) << c.link.toStdString();
    }
}

TEST(LinkClient, CompletesLinksFromThePreviousRequest) {
    TestHttpServer server = okServer();
    LinkClient client = clientFor(server);

    // With no earlier request there is nothing to complete the link from, so it fails before
    // anything is sent.
    const FetchResult before = client.get(QStringLiteral("page.html"));
    EXPECT_FALSE(before.body);
    EXPECT_FALSE(before.failure.isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());

    // A case starts from the target of the one before. After "/docs/a/index.php" an empty link
    // asks for the folder "/docs/a/", and doing so twice gives the same. The ".." is sent as it
    // stands. Slashes in a query do not count as folders, so "/root.txt?q=/x/" is followed by "/".
    struct Case {
        QString link;
        QByteArray target;
    } cases[] = {
        {"http://site-a.qq/docs/a/index.php?x=1", "/docs/a/index.php?x=1"},
        {"other.html", "/docs/a/other.html"},
        {"", "/docs/a/"},
        {"", "/docs/a/"},
        {"..\\up.html", "/docs/a/../up.html"},
        {"/root.txt?q=/x/", "/root.txt?q=/x/"},
        {"", "/"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(client.get(c.link).body) << c.link.toStdString();
        EXPECT_EQ(TestHttpServer::target(server.requests().last()), c.target) << c.link.toStdString();
        EXPECT_TRUE(server.requests().last().contains("\r\nHost: site-a.qq\r\n"));
    }
}

TEST(LinkClient, SendsCookiesBackOnlyWhereTheyBelong) {
    TestHttpServer server([](const QByteArray& request) {
        QList<QByteArray> headers;
        const QByteArray target = TestHttpServer::target(request);
        if (target == "/login")
            headers = {"Set-Cookie: session=abc; Path=/", "Set-Cookie: area=1; Path=/members",
                       "Set-Cookie: wide=yes; Domain=site-a.qq; Path=/"};
        // Max-Age=0 removes the cookie when the answer arrives, so the "/logout" request still
        // carries it and the next one does not.
        if (target == "/logout")
            headers = {"Set-Cookie: session=gone; Max-Age=0; Path=/"};
        return TestHttpServer::Reply{TestHttpServer::response(200, "ok", headers)};
    });
    LinkClient client = clientFor(server);

    struct Case {
        QString link;
        QByteArray cookie; // the expected Cookie line's value, none when empty
    } cases[] = {
        {"http://www.site-a.qq/login", ""},
        {"http://www.site-a.qq/page", "session=abc; wide=yes"},
        {"http://www.site-a.qq/members/list", "area=1; session=abc; wide=yes"},
        {"http://site-a.qq/page", "wide=yes"}, // a host-only cookie stays with its host
        {"http://site-b.qq/page", ""},         // never to another site
        {"http://www.site-a.qq/logout", "session=abc; wide=yes"},
        {"http://www.site-a.qq/page", "wide=yes"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(client.get(c.link).body) << c.link.toStdString();
        const QByteArray request = server.requests().last();
        const QUrl url(c.link);
        // The path and host are taken from the link itself, leaving the Cookie line as the one
        // thing that varies in the table.
        EXPECT_EQ(request, expectedRequest(url.path().toUtf8(), url.host().toUtf8(), c.cookie))
            << c.link.toStdString();
    }
}

TEST(LinkClient, ReturnsTheRawBody) {
    // The length is given because a plain literal would end at the NUL: 5 + 1 + 6 = 12 bytes.
    const QByteArray withNul("first\0second", 12);
    // The body comes back as sent apart from the chunk framing. A gzip label does not lead to
    // unpacking, and bytes that are not UTF-8 pass unchanged under a header that says they are.
    TestHttpServer server([&](const QByteArray& request) {
        const QByteArray target = TestHttpServer::target(request);
        if (target == "/chunked")
            return TestHttpServer::Reply{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                         "5\r\nhello\r\n7\r\n, world\r\n0\r\n\r\n"};
        if (target == "/nul")
            return TestHttpServer::Reply{TestHttpServer::response(200, withNul)};
        if (target == "/gzip")
            return TestHttpServer::Reply{
                TestHttpServer::response(200, "not really gzip", {"Content-Encoding: gzip"})};
        return TestHttpServer::Reply{TestHttpServer::response(200, "\xcf\xf0\xe8\xe2\xe5\xf2",
                                                              {"Content-Type: text/html; charset=utf-8"})};
    });
    LinkClient client = clientFor(server);
    EXPECT_EQ(client.get(server.url("/chunked")).body, QByteArray("hello, world"));
    EXPECT_EQ(client.get(server.url("/nul")).body, withNul);
    EXPECT_EQ(client.get(server.url("/gzip")).body, QByteArray("not really gzip"));
    EXPECT_EQ(client.get(server.url("/1251")).body, QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2"));
}

TEST(LinkClient, FailsWhatItDoesNotServe) {
    TestHttpServer server([](const QByteArray& request) {
        const QByteArray target = TestHttpServer::target(request);
        if (target == "/moved")
            return TestHttpServer::Reply{TestHttpServer::response(302, "moved", {"Location: /ok"})};
        if (target == "/not-modified")
            return TestHttpServer::Reply{"HTTP/1.1 304 Not Modified\r\n\r\n"};
        if (target == "/created")
            return TestHttpServer::Reply{TestHttpServer::response(201, "made", {"Location: /ok"})};
        if (target == "/missing")
            return TestHttpServer::Reply{TestHttpServer::response(404, "<p>no such page</p>")};
        if (target == "/broken")
            return TestHttpServer::Reply{TestHttpServer::response(500, "oops")};
        if (target == "/silent")
            return TestHttpServer::Reply{{}, true};
        // The cap is tested by an announced length of 5000 and by chunks of 0x800 and 0x801 bytes.
        // Either chunk alone fits into 4096, but together they make 4097, so the sum has to be
        // counted.
        if (target == "/big")
            return TestHttpServer::Reply{TestHttpServer::response(200, QByteArray(5000, 'x'))};
        if (target == "/big-chunked")
            return TestHttpServer::Reply{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                         "800\r\n" +
                                         QByteArray(2048, 'y') + "\r\n801\r\n" + QByteArray(2049, 'y') +
                                         "\r\n0\r\n\r\n"};
        return TestHttpServer::Reply{TestHttpServer::response(200, "fine")};
    });
    HttpSettings settings;
    // Both limits come back in the reasons: 700 ms as "0,7 с" and 4096 bytes as "4 КБ".
    settings.idleTimeout = std::chrono::milliseconds(700);
    settings.bodyCap = 4096;
    LinkClient client(settings);

    struct Case {
        QString link;
        QString reasonPart;
    } cases[] = {
        {server.url("/moved"), "302"},
        {server.url("/not-modified"), "304"},
        {server.url("/created"), "перенаправляет"},
        {server.url("/missing"), "404"},
        {server.url("/broken"), "500"},
        {"https://127.0.0.1:" + QString::number(server.port()) + "/ok", "http://"},
        {"ftp://127.0.0.1/ok", "http://"},
        {server.url("/silent"), "0,7 с"},
        {server.url("/big"), "4 КБ"},
        {server.url("/big-chunked"), "4 КБ"},
        {"http://127.0.0.1:1/ok", "соединиться"},
    };
    for (const Case& c : cases) {
        const FetchResult result = client.get(c.link);
        EXPECT_FALSE(result.body) << c.link.toStdString();
        EXPECT_TRUE(result.failure.contains(c.reasonPart))
            << c.link.toStdString() << ": " << result.failure.toStdString();
        // The client is still good for the next link.
        EXPECT_EQ(client.get(server.url("/ok")).body, QByteArray("fine")) << c.link.toStdString();
    }
}

TEST(LinkClient, ResolvesLinksWithoutTheNetwork) {
    // The non-default port shows when it is inherited, and the slashes in the query must not shift
    // the folder from "/a/".
    const LinkRequest previous{"site.qq", 8080, "/a/b.html?x=/y/"};
    struct Case {
        QString link;
        bool withPrevious;
        QByteArray host;
        int port;
        QByteArray target; // empty: the link fails
    } cases[] = {
        {"http://user:pw@site.qq:81/x", false, "site.qq", 81, "/x"},
        {"http://[::1]:8000/x", false, "[::1]", 8000, "/x"},
        {"http://site.qq:/x", false, "site.qq", 80, "/x"},
        {"http://site.qq:99999/x", false, "", 0, ""},
        {"http://site.qq:8o/x", false, "", 0, ""},
        {"http:///x", false, "", 0, ""},
        {"http:///x?y", true, "site.qq", 8080, "/x?y"}, // as a link without a host
        {"http://user@:81\\x", true, "site.qq", 81, "/x"},
        {"mailto:me@site.qq", false, "", 0, ""},
        {"mailto:me@site.qq", true, "site.qq", 8080, "/a/mailto:me@site.qq"},
        {"", true, "site.qq", 8080, "/a/"},
        {"#top", true, "site.qq", 8080, "/a/"},
    };
    for (const Case& c : cases) {
        const auto resolved =
            resolveLink(c.link.toUtf8(), c.withPrevious ? std::optional(previous) : std::nullopt);
        // Null when the link was refused, since the result then holds something other than a
        // request.
        const auto* request = std::get_if<LinkRequest>(&resolved);
        // For a refused link the host and port in the table are mere fillers and are not compared.
        if (c.target.isEmpty()) {
            EXPECT_FALSE(request) << c.link.toStdString();
            continue;
        }
        ASSERT_TRUE(request) << c.link.toStdString();
        EXPECT_EQ(request->host, c.host) << c.link.toStdString();
        EXPECT_EQ(request->port, c.port) << c.link.toStdString();
        EXPECT_EQ(request->target, c.target) << c.link.toStdString();
    }
}
