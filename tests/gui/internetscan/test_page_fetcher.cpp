/*
 * Runs PageFetcher against a local server and checks what FetchPage hands back: a body when the
 * server answered, or a failure text when it did not or the answer broke a limit. The path asked
 * for picks the scenario in site, which serves all three tests. Cookies last from one fetch to the
 * next, so the cookie test depends on using one fetcher and on the order of its fetches.
 */
#include "TestHttpServer.h"
#include "gui/internetscan/PageFetcher.h"

#include <gtest/gtest.h>

using namespace ravelin;
using ravelin::test::TestHttpServer;

namespace {

TestHttpServer::Reply site(const QByteArray& request) {
    const QByteArray target = TestHttpServer::target(request);
    if (target == "/start")
        return {TestHttpServer::response(302, "", {"Location: /middle"})};
    if (target == "/middle")
        return {TestHttpServer::response(301, "", {"Location: /end?from=middle"})};
    // The query has to survive the redirect: a bare /end would fall through to the last return and
    // give "stranger".
    if (target == "/end?from=middle")
        return {TestHttpServer::response(200, "arrived")};
    if (target == "/missing")
        return {TestHttpServer::response(404, "<p>write to lost@site.qq</p>")};
    if (target == "/empty")
        return {TestHttpServer::response(200, "")};
    if (target == "/login")
        return {TestHttpServer::response(200, "in", {"Set-Cookie: id=42; Path=/"})};
    if (target == "/silent")
        return {{}, true};
    if (target == "/big")
        return {TestHttpServer::response(200, QByteArray(3000, 'x'))};
    // Matching the whole header line keeps a value such as id=420 from counting as the cookie.
    return {TestHttpServer::response(200, request.contains("\r\nCookie: id=42\r\n") ? "known" : "stranger")};
}

} // namespace

TEST(PageFetcher, AnyAnswerOfTheServerIsAPage) {
    TestHttpServer server(site);
    PageFetcher fetcher;
    struct Case {
        QString path;
        QByteArray body;
    } cases[] = {
        {"/start", "arrived"}, // redirects followed
        {"/missing", "<p>write to lost@site.qq</p>"},
        {"/empty", ""},
    };
    for (const Case& c : cases) {
        const FetchResult result = fetcher.FetchPage(server.url(c.path));
        // Presence is what counts here: /empty must give a body that exists and has no bytes.
        ASSERT_TRUE(result.body) << c.path.toStdString() << ": " << result.failure.toStdString();
        EXPECT_EQ(*result.body, c.body) << c.path.toStdString();
    }
}

TEST(PageFetcher, KeepsCookiesBetweenFetches) {
    TestHttpServer server(site);
    PageFetcher fetcher;
    EXPECT_EQ(fetcher.FetchPage(server.url("/who")).body, QByteArray("stranger"));
    EXPECT_EQ(fetcher.FetchPage(server.url("/login")).body, QByteArray("in"));
    EXPECT_EQ(fetcher.FetchPage(server.url("/who")).body, QByteArray("known"));
}

TEST(PageFetcher, ReportsWhyAnAddressCouldNotBeOpened) {
    TestHttpServer server(site);
    // These limits show up in the expected messages: 600 ms as "0,6 с", and 2048 bytes as "2 КБ",
    // which the 3000 bytes of /big exceed.
    HttpSettings settings;
    settings.idleTimeout = std::chrono::milliseconds(600);
    settings.bodyCap = 2048;
    PageFetcher fetcher(settings);
    struct Case {
        QString address;
        QString reasonPart;
    } cases[] = {
        {server.url("/silent"), "0,6 с"},
        {server.url("/big"), "2 КБ"},
        {"http://127.0.0.1:1/", "соединиться"},
        {"http://no-such-host.invalid/", "не найден"},
    };
    for (const Case& c : cases) {
        const FetchResult result = fetcher.FetchPage(c.address);
        EXPECT_FALSE(result.body) << c.address.toStdString();
        EXPECT_TRUE(result.failure.contains(c.reasonPart))
            << c.address.toStdString() << ": " << result.failure.toStdString();
    }
}
