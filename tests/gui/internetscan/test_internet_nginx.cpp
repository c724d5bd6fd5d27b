/*
 * Scans a list of a hundred links through a real nginx and compares the whole outcome at once. The
 * loop that writes the pages also builds the text and the addresses expected from them. The scan
 * is started by a timer inside the window's modal loop, so the checks run after exec() has
 * returned. The test is skipped where nginx is not installed.
 */
#include "MainWindowHost.h"

#include "NginxServer.h"
#include "TestSupport.h"
#include "gui/common/MessageBox.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace ravelin;

using ravelin::test::NginxServer;

TEST(InternetScanNginx, HundredPagesAppendedInOrderAndEveryAddressFound) {
    if (!NginxServer::available())
        GTEST_SKIP() << "nginx is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("www"));
    QList<Link> links;
    QString expectedText = "start";
    QStringList expectedAddresses;
    for (int i = 0; i < 100; ++i) {
        // Line ends of every kind; each page holds its own address twice.
        const QByteArray page =
            QStringLiteral("<html>\r\n<p>page %1</p>\r<a href=\"mailto:user%1@site%1.qq\">"
                           "USER%1@SITE%1.QQ</a>\n</html>")
                .arg(i)
                .toUtf8();
        ASSERT_TRUE(test::writeAll(dir.filePath(QStringLiteral("www/page%1.html").arg(i)), page));
        // A "\r\n", a lone "\r" and a "\n" become one line break apiece. A page goes in with a
        // break before and after it, so a blank line parts page 0 from page 1.
        expectedText += QStringLiteral("\n<html>\n<p>page %1</p>\n<a href=\"mailto:user%1@site%1.qq\">"
                                       "USER%1@SITE%1.QQ</a>\n</html>\n")
                            .arg(i);
        // The upper-case copy adds no second entry: 200 addresses on the pages make 100 found.
        expectedAddresses.append(QStringLiteral("user%1@site%1.qq").arg(i));
    }

    NginxServer nginx(dir.path(), dir.filePath("www"));
    ASSERT_TRUE(nginx.ready()) << test::readAll(dir.filePath("error.log")).toStdString();
    for (int i = 0; i < 100; ++i) {
        const QString link = i == 0 ? QStringLiteral("http://127.0.0.1:%1/page0.html").arg(nginx.port())
                                    : QStringLiteral("page%1.html").arg(i); // completed from the first
        links.append({link, link.toUtf8()});
    }

    MessageBox::setTestMode(true);
    MessageBox::clearShown();
    MainWindow mainWindow;
    InternetScanWindow internetScan(&mainWindow, hostOf(mainWindow));
    mainWindow.mainText().setPlainText("start");
    internetScan.linkListOption->setChecked(true);
    internetScan.setLinks(links);
    bool closed = false;
    // exec() blocks, so the click is queued before it; reject() lets a failed run end instead of
    // hanging the test.
    QTimer::singleShot(0, &internetScan, [&] {
        internetScan.scanButton->click();
        closed = !internetScan.isVisible();
        if (!closed)
            internetScan.reject();
    });
    internetScan.exec();

    EXPECT_TRUE(closed);
    EXPECT_TRUE(MessageBox::shown().empty());
    EXPECT_EQ(mainWindow.mainText().plainText(), expectedText);
    EXPECT_EQ(mainWindow.collector().foundAddresses(), expectedAddresses);
}
