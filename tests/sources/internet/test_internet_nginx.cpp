/*
 * Fetches a hundred pages from a real nginx on the loopback address through the internet-scan
 * window and checks what reaches the main window. The Nginx helper writes its configuration,
 * starts the server and waits until it accepts connections; the test then fills the window's link
 * list, presses its button from inside the modal loop, and compares the text and the addresses
 * with those built alongside the pages. Where nginx is not installed the test is skipped.
 */
#include "Unit1.h"
#include "Unit3.h"

#include "MessageBox.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace ravelin;

namespace {

constexpr char kNginx[] = "/usr/sbin/nginx";

// Port 0 asks the system to pick an unused port. The probe closes on return, which leaves the port
// for nginx to bind; a result of 0 means none was found.
quint16 freeLoopbackPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// nginx on a free loopback port, serving `root`, with everything it writes in `dir`.
class Nginx {
public:
    Nginx(const QTemporaryDir& dir, const QString& root) {
        port_ = freeLoopbackPort();
        const QString d = dir.path();
        // With the daemon and the master process off, nginx stays the very process QProcess
        // started, so terminate reaches it. The pid, log and temporary paths are moved into the
        // test's folder because the built-in ones may not be writable for the user running the
        // test.
        const QByteArray config = QStringLiteral(R"(daemon off;
master_process off;
worker_processes 1;
pid %1/nginx.pid;
error_log %1/error.log;
events { worker_connections 64; }
http {
    access_log off;
    client_body_temp_path %1/client;
    proxy_temp_path %1/proxy;
    fastcgi_temp_path %1/fastcgi;
    uwsgi_temp_path %1/uwsgi;
    scgi_temp_path %1/scgi;
    types { text/html html; }
    server {
        listen 127.0.0.1:%2;
        root %3;
    }
}
)")
                                      .arg(d)
                                      .arg(port_)
                                      .arg(root)
                                      .toUtf8();
        test::writeAll(d + "/nginx.conf", config);
        // The -e option names the error log before the configuration is read, so a mistake in the
        // configuration is logged there too, and the test prints that file when the server is not
        // ready.
        process_.start(kNginx, {"-p", d, "-c", d + "/nginx.conf", "-e", d + "/error.log"});
        // Up to 100 tries of at most 100 ms to connect and 50 ms of sleep, about 15 seconds in
        // all. It ends early if nginx exits; ready_ then stays false and the caller must check it.
        for (int i = 0; i < 100 && process_.state() != QProcess::NotRunning; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port_);
            if (probe.waitForConnected(100)) {
                ready_ = true;
                return;
            }
            QThread::msleep(50);
        }
    }
    // Asks nginx to stop, and kills it only after five seconds without an answer. The last wait
    // collects a killed process and returns at once if it had already ended.
    ~Nginx() {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    bool ready() const { return ready_; }
    quint16 port() const { return port_; }

private:
    QProcess process_;
    quint16 port_ = 0;
    bool ready_ = false;
};

} // namespace

TEST(InternetScanNginx, HundredPagesAppendedInOrderAndEveryAddressFound) {
    if (!QFile::exists(kNginx))
        GTEST_SKIP() << "nginx is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("www"));
    QStringList links;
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
        // Each page is joined to the text by a line break, its CR LF and CR become LF, and its
        // last line, which has none, gets one. Two pages are therefore parted by an empty line.
        expectedText += QStringLiteral("\n<html>\n<p>page %1</p>\n<a href=\"mailto:user%1@site%1.qq\">"
                                       "USER%1@SITE%1.QQ</a>\n</html>\n")
                            .arg(i);
        // Listed once although the page holds it twice: the upper-case copy counts as a repeat,
        // and the spelling met first is kept.
        expectedAddresses.append(QStringLiteral("user%1@site%1.qq").arg(i));
    }

    // Declared after the folder, so the server is stopped before its files are removed.
    Nginx nginx(dir, dir.filePath("www"));
    ASSERT_TRUE(nginx.ready()) << test::readAll(dir.filePath("error.log")).toStdString();
    // Built once the server is up because the first link carries its port.
    for (int i = 0; i < 100; ++i)
        links.append(i == 0 ? QStringLiteral("http://127.0.0.1:%1/page0.html").arg(nginx.port())
                            : QStringLiteral("page%1.html").arg(i)); // completed from the first

    MessageBox::setTestMode(true);
    MessageBox::clearShown();
    TForm1 form1;
    TForm3 form3(form1);
    form1.mainText().setPlainText("start");
    form3.urls_item->setChecked(true);
    form3.urls_list->addItems(links);
    bool closed = false;
    // exec blocks in its own event loop, so the click is queued beforehand. The click returns when
    // the scan is over, and a window still open then is rejected, or a failed scan would leave
    // exec waiting forever.
    QTimer::singleShot(0, &form3, [&] {
        form3.Button1->click();
        closed = !form3.isVisible();
        if (!closed)
            form3.reject();
    });
    form3.exec();

    EXPECT_TRUE(closed);
    EXPECT_TRUE(MessageBox::shown().empty());
    EXPECT_EQ(form1.mainText().plainText(), expectedText);
    EXPECT_EQ(form1.collector().foundAddresses(), expectedAddresses);
}
