/*
 * Drives the internet scan window in its modal loop against a local HTTP server and checks the
 * main text, the found addresses and the warnings. The server answers by path alone, so the link
 * used in a test also picks the page or failure it meets. A fixture owns the server, a settings
 * folder and both windows, and runs a callable once the modal loop is up. Single-address mode
 * replaces the main text and list mode appends to it before the scan. The restart test builds new
 * windows for each run and shares only the settings folder between them.
 */
#include "MainWindowHost.h"

#include "TestHttpServer.h"
#include "TestSupport.h"
#include "gui/common/FileDialog.h"
#include "gui/common/MessageBox.h"
#include "gui/common/Shell.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace ravelin;
using ravelin::test::TestHttpServer;

namespace {

// The warnings as the user reads them.
const QString kNoAddress = QStringLiteral("Укажите http адрес для сканирования!");
const QString kBadAddress = QStringLiteral("Адрес указан в неверном формате!Введите адрес через http://");
const QString kEmptyList = QStringLiteral("Внимание! Список ссылок пуст!");

TestHttpServer::Reply site(const QByteArray& request) {
    const QByteArray target = TestHttpServer::target(request);
    // The empty reply with its flag set leaves the client waiting until the idle timeout ends the
    // request.
    if (target == "/silent")
        return {{}, true};
    if (target.startsWith("/missing"))
        return {TestHttpServer::response(404, "gone@site.qq")};
    if (target.startsWith("/none"))
        return {TestHttpServer::response(200, "nothing to see")};
    if (target == "/empty")
        return {TestHttpServer::response(200, "")};
    if (target == "/with%20blank")
        return {TestHttpServer::response(200, "blank@site.qq")};
    // The header promises 1000 bytes and 21 arrive: 11 for the address and 10 for ", the rest".
    if (target == "/cut") // the connection closes a part of the way into the body
        return {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\ncut@site.qq, the rest"};
    if (target == "/\xef\xe0\xef\xea\xe0?\xe8\xec\xff=1") // "/папка?имя=1" in windows-1251
        return {TestHttpServer::response(200, "cyrillic@site.qq")};
    // "/pN" answers with the address pN@site.qq.
    return {
        TestHttpServer::response(200, "page " + target.mid(1) + "\r\nmail " + target.mid(1) + "@site.qq")};
}

// Members are built in the order they are declared, so settingsDir exists before mainWindow takes
// its path, and mainWindow before internetScan takes its pointer. Destruction runs backwards, so
// both windows are gone before the folder and the server. Keep that order when adding members.
class InternetWindow : public ::testing::Test {
protected:
    InternetWindow()
        : server(site), mainWindow(nullptr, {settingsDir.path(), settingsDir.path()}),
          internetScan(&mainWindow, hostOf(mainWindow)) {
        MessageBox::setTestMode(true);
        MessageBox::clearShown();
        FileDialog::setTestMode(true);
        // The page fetcher and the link client have separate settings, so both are shortened. Half
        // a second keeps the "/silent" case quick and shows up in its warning as "0,5 с".
        for (HttpSettings* s :
             {&internetScan.scan().pageFetcher().settings(), &internetScan.scan().linkClient().settings()})
            s->idleTimeout = std::chrono::milliseconds(500);
    }

    // Opens the window, runs `inside` in its modal loop, and closes it if the scan did not.
    // True when the window was closed by the time `inside` returned.
    bool whileOpen(const std::function<void()>& inside) {
        bool closedByScan = false;
        // exec() does not return until the window closes, so the work is queued first and starts
        // when the modal loop handles events. The locals captured by reference stay alive, because
        // this function is still waiting in exec().
        QTimer::singleShot(0, &internetScan, [&] {
            inside();
            // Read before reject(), which would otherwise make a window left open by the scan look
            // closed by it.
            closedByScan = !internetScan.isVisible();
            if (internetScan.isVisible())
                internetScan.reject();
        });
        internetScan.exec();
        return closedByScan;
    }

    // Pairs the text of a row with its UTF-8 bytes. A list loaded from a file can carry other
    // bytes for the same text, as the windows-1251 test shows.
    void setLinks(const QStringList& links) {
        QList<Link> rows;
        for (const QString& link : links)
            rows.append({link, link.toUtf8()});
        internetScan.setLinks(rows);
    }

    // Runs the scan of `address` in single-address mode.
    void scanAddress(const QString& address) {
        internetScan.addressOption->setChecked(true);
        // The window is expected to close whether or not the fetch succeeds, so failure tests can
        // use this helper too.
        EXPECT_TRUE(whileOpen([&] {
            internetScan.addressField->setText(address);
            internetScan.scanButton->click();
        }));
    }

    // Checks kind and caption on the way, so callers compare texts alone. The boxes pile up until
    // clearShown(), so a test that loops over cases clears them before a new case.
    QStringList warnings() const {
        QStringList texts;
        for (const MessageBox::Shown& box : MessageBox::shown()) {
            EXPECT_EQ(box.kind, MessageBox::Kind::Warning);
            EXPECT_EQ(box.caption, "Ravelin");
            texts.append(box.text);
        }
        return texts;
    }

    TestHttpServer server;
    QTemporaryDir settingsDir;
    MainWindow mainWindow;
    InternetScanWindow internetScan;
};

// The first opening runs on an empty settings folder and so shows the default address and mode.
// The loop then closes the window in three different ways, which must all write the values back.
// Mode "1" is the single address and "3" the link list.
TEST_F(InternetWindow, OpensWithTheRememberedValuesAndWritesThemBackOnEveryClose) {
    bool opened = false;
    whileOpen([&] {
        opened = true;
        EXPECT_EQ(internetScan.addressField->text(), "http://ravelin.example/about.php");
        EXPECT_TRUE(internetScan.addressOption->isChecked());
        EXPECT_TRUE(internetScan.scanButton->isEnabled());
    });
    ASSERT_TRUE(opened);
    EXPECT_EQ(mainWindow.remembered().scanAddress, "http://ravelin.example/about.php");
    EXPECT_EQ(mainWindow.remembered().scanMode, "1");

    const std::function<void()> roads[] = {[&] { internetScan.close(); }, [&] { internetScan.reject(); },
                                           [&] { internetScan.done(QDialog::Accepted); }};
    int n = 0;
    for (const auto& road : roads) {
        // Starting from "3" makes the later "1" a real change, written by the closing itself.
        mainWindow.remembered().scanMode = "3";
        setLinks({"http://a.qq/", "http://b.qq/"});
        // Turned off by hand to prove that opening the window turns it on again.
        internetScan.scanButton->setEnabled(false);
        // A new address for each way of closing: one that wrote nothing would leave the previous
        // address behind and fail the check.
        const QString address = QStringLiteral("http://site%1.qq/").arg(++n);
        EXPECT_TRUE(whileOpen([&] {
            EXPECT_TRUE(internetScan.linkListOption->isChecked());
            EXPECT_TRUE(internetScan.scanButton->isEnabled());
            EXPECT_EQ(internetScan.linkList->currentRow(), 0);
            internetScan.addressField->setText(address);
            internetScan.addressOption->setChecked(true);
            road();
        }));
        EXPECT_EQ(mainWindow.remembered().scanAddress, address);
        EXPECT_EQ(mainWindow.remembered().scanMode, "1");
    }
}

TEST_F(InternetWindow, RefusedAddressIsWarnedAndTheOldTextScanned) {
    struct Case {
        QString address;
        QString warning;
    } cases[] = {
        {"", kNoAddress},
        {" \t ", kNoAddress},
        {"HTTP://host.qq/", kBadAddress},
        {"https://host.qq/", kBadAddress},
        {" https://host.qq/", kBadAddress},
    };
    for (const Case& c : cases) {
        MessageBox::clearShown();
        mainWindow.mainText().setPlainText("old text, old@site.qq");
        EXPECT_TRUE(whileOpen([&] {
            internetScan.addressField->setText(c.address);
            internetScan.scanButton->click();
        })) << c.address.toStdString();
        EXPECT_EQ(warnings(), QStringList{c.warning}) << c.address.toStdString();
        EXPECT_EQ(mainWindow.collector().foundAddresses(), QStringList{"old@site.qq"});
        EXPECT_TRUE(server.requests().isEmpty());
    }
}

TEST_F(InternetWindow, SingleAddressReplacesTheMainTextAndIsScanned) {
    mainWindow.mainText().setPlainText("old@site.qq");
    EXPECT_TRUE(whileOpen([&] {
        internetScan.addressField->setText(server.url("/p1"));
        internetScan.scanButton->click();
    }));
    QString text = mainWindow.mainText().plainText();
    // remove() edits the local copy, so the comparison holds whether or not the "\r" sent by the
    // server is kept in the main text.
    EXPECT_EQ(text.remove(u'\r'), "page p1\nmail p1@site.qq");
    EXPECT_EQ(mainWindow.collector().foundAddresses(), QStringList{"p1@site.qq"});
    EXPECT_TRUE(warnings().isEmpty());

    // An error page is a page too.
    EXPECT_TRUE(whileOpen([&] {
        internetScan.addressField->setText(server.url("/missing"));
        internetScan.scanButton->click();
    }));
    EXPECT_EQ(mainWindow.collector().foundAddresses(), QStringList{"gone@site.qq"});
}

TEST_F(InternetWindow, PastedAddressLosesItsBlanksAndKeepsTheOnesInside) {
    scanAddress(" \t" + server.url("/with blank") + "  ");
    EXPECT_EQ(TestHttpServer::target(server.requests().last()), "/with%20blank");
    EXPECT_EQ(mainWindow.collector().foundAddresses(), QStringList{"blank@site.qq"});
    EXPECT_TRUE(warnings().isEmpty());
}

TEST_F(InternetWindow, AddressThatCannotBeFetchedIsWarnedByNameAndReason) {
    struct Case {
        QString address;
        QString reason;
    } cases[] = {
        {server.url("/silent"), "сервер ничего не присылает дольше 0,5 с"},
        {"http://127.0.0.1:1/page", "не удалось соединиться с сервером"},
        {"http://no-such-host.invalid/", "сервер не найден"},
    };
    for (const Case& c : cases) {
        MessageBox::clearShown();
        mainWindow.mainText().setPlainText("old@site.qq");
        scanAddress(c.address);
        EXPECT_EQ(warnings(),
                  QStringList{"Не удалось загрузить адрес «" + c.address + "»!\nПричина: " + c.reason + "."});
        EXPECT_EQ(mainWindow.mainText().plainText(), "old@site.qq");
        EXPECT_EQ(mainWindow.collector().foundAddresses(), QStringList{"old@site.qq"});
    }
}

// Unlike a fetch that brings nothing, a partial page replaces the old text and is scanned. The
// byte count in the warning is what arrived, 21, not the 1000 announced.
TEST_F(InternetWindow, PageCutShortIsScannedAsFarAsItCameAndSaysSo) {
    mainWindow.mainText().setPlainText("old@site.qq");
    const QString address = server.url("/cut");
    scanAddress(address);
    EXPECT_EQ(warnings(), QStringList{"Страница по адресу «" + address +
                                      "» загружена не полностью!\nПричина: соединение прервано.\n"
                                      "Будет просканирована полученная часть: 21 байт."});
    EXPECT_EQ(mainWindow.mainText().plainText(), "cut@site.qq, the rest");
    EXPECT_EQ(mainWindow.collector().foundAddresses(), QStringList{"cut@site.qq"});
}

TEST_F(InternetWindow, EmptyLinkListIsRefusedAndTheWindowStays) {
    mainWindow.mainText().setPlainText("old@site.qq");
    internetScan.linkListOption->setChecked(true);
    setLinks({});
    EXPECT_FALSE(whileOpen([&] { internetScan.scanButton->click(); }));
    EXPECT_EQ(warnings(), QStringList{kEmptyList});
    EXPECT_TRUE(mainWindow.collector().foundAddresses().isEmpty());
    // isHidden() tells whether the bar itself was hidden; isVisible() would be false here in
    // either case, because the window around it is closed.
    EXPECT_TRUE(internetScan.progress->isHidden());
}

TEST_F(InternetWindow, FailedLinkEndsTheRunWhereItStopped) {
    mainWindow.mainText().setPlainText("start");
    internetScan.linkListOption->setChecked(true);
    const QString failing = server.url("/missing");
    setLinks({server.url("/p1"), failing, server.url("/p3")});
    EXPECT_FALSE(whileOpen([&] {
        // click() returns when the run has ended, so these checks see the state it stopped in: one
        // link of three done, and row 1, the failing one, selected. The button stays off, which
        // keeps a second run from starting in the same opening.
        internetScan.scanButton->click();
        EXPECT_FALSE(internetScan.scanButton->isEnabled());
        EXPECT_TRUE(internetScan.progress->isVisible());
        EXPECT_EQ(internetScan.progress->value(), 1);
        EXPECT_EQ(internetScan.progress->maximum(), 3);
        EXPECT_EQ(internetScan.linkList->currentRow(), 1);
    }));
    EXPECT_EQ(mainWindow.mainText().plainText(), "start\npage p1\nmail p1@site.qq\n");
    EXPECT_TRUE(mainWindow.collector().foundAddresses().isEmpty());
    EXPECT_EQ(warnings(), QStringList{"Не удалось загрузить ссылку «" + failing +
                                      "»!\nПричина: сервер ответил кодом 404."});
    // Two requests, for "/p1" and "/missing", show that "/p3" was never asked for.
    EXPECT_EQ(server.requests().size(), 2);

    // The next opening enables the button again; the bar stays until a run completes.
    whileOpen([&] {
        EXPECT_TRUE(internetScan.scanButton->isEnabled());
        EXPECT_TRUE(internetScan.progress->isVisible());
    });
}

// The new list is in place before the first request, so row 0 is fetched as "/p9". The run was
// started for three rows and finds no row 1 after it, so it stops at progress 1 with no warning
// and no scan.
TEST_F(InternetWindow, ListShortenedInMidRunEndsItQuietly) {
    internetScan.linkListOption->setChecked(true);
    setLinks({server.url("/p1"), server.url("/p2"), server.url("/p3")});
    EXPECT_FALSE(whileOpen([&] {
        // Runs in the run's first yield, as a "..." click would.
        QTimer::singleShot(0, &internetScan, [&] { setLinks({server.url("/p9")}); });
        internetScan.scanButton->click();
        EXPECT_FALSE(internetScan.scanButton->isEnabled());
        EXPECT_EQ(internetScan.progress->value(), 1);
    }));
    // No line break leads the text, because the first page went into an empty main text.
    EXPECT_EQ(mainWindow.mainText().plainText(), "page p9\nmail p9@site.qq\n");
    EXPECT_TRUE(mainWindow.collector().foundAddresses().isEmpty());
    EXPECT_TRUE(warnings().isEmpty());
}

// List runs add to what the main text already holds. The second run therefore finds p1 and p2
// again along with p3.
TEST_F(InternetWindow, TwoCompleteRunsInARow) {
    internetScan.linkListOption->setChecked(true);
    setLinks({server.url("/p1"), server.url("/p2")});
    EXPECT_TRUE(whileOpen([&] { internetScan.scanButton->click(); }));
    EXPECT_TRUE(internetScan.progress->isHidden());
    EXPECT_EQ(mainWindow.collector().foundAddresses(), QStringList({"p1@site.qq", "p2@site.qq"}));

    setLinks({server.url("/p3"), ""}); // the empty line asks for the previous folder again
    EXPECT_TRUE(whileOpen([&] { internetScan.scanButton->click(); }));
    EXPECT_EQ(mainWindow.collector().foundAddresses(),
              QStringList({"p1@site.qq", "p2@site.qq", "p3@site.qq"}));
    // The empty line after "/p3" asks for that page's folder, "/". Its answer has no name before
    // the "@" and so adds no address.
    EXPECT_EQ(TestHttpServer::target(server.requests().last()), "/");

    // A run that finds nothing empties the main text; only the next run's pages remain.
    setLinks({server.url("/none")});
    // Without this the addresses of the earlier runs would be found again and the case of no
    // result would not arise.
    mainWindow.mainText().clear();
    EXPECT_TRUE(whileOpen([&] { internetScan.scanButton->click(); }));
    EXPECT_TRUE(mainWindow.mainText().isEmpty());
    setLinks({server.url("/p4")});
    EXPECT_TRUE(whileOpen([&] { internetScan.scanButton->click(); }));
    // "nothing to see" from the run before is absent, which proves that the main text was emptied
    // and not just reported as empty.
    EXPECT_EQ(mainWindow.mainText().plainText(), "page p4\nmail p4@site.qq\n");
    EXPECT_EQ(warnings(), QStringList{"Адреса Email не найдены!"});

    // An empty page on an empty main text is still a line to scan.
    MessageBox::clearShown();
    mainWindow.mainText().clear();
    setLinks({server.url("/empty")});
    EXPECT_TRUE(whileOpen([&] { internetScan.scanButton->click(); }));
    EXPECT_EQ(warnings(), QStringList{"Адреса Email не найдены!"});
}

TEST_F(InternetWindow, LinkWithoutAHostGoesToThePreviousServer) {
    internetScan.linkListOption->setChecked(true);
    setLinks({server.url("/p1"), "http:///p2", "/p3"});
    EXPECT_TRUE(whileOpen([&] { internetScan.scanButton->click(); }));
    EXPECT_EQ(mainWindow.collector().foundAddresses(),
              QStringList({"p1@site.qq", "p2@site.qq", "p3@site.qq"}));
    // The line ends on both sides make this match the whole header line, so a missing or different
    // port fails.
    const QByteArray host = "\r\nHost: 127.0.0.1:" + QByteArray::number(server.port()) + "\r\n";
    for (const QByteArray& request : server.requests())
        EXPECT_TRUE(request.contains(host)) << request.toStdString();
}

TEST_F(InternetWindow, LinkListInWindows1251IsRequestedAsWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath("links.txt");
    ASSERT_TRUE(test::writeAll(path, server.url("/").toLatin1() + "\xef\xe0\xef\xea\xe0?\xe8\xec\xff=1\r\n"));
    FileDialog::setNextFileName(path);
    internetScan.openLinkList();
    ASSERT_EQ(internetScan.linkList->count(), 1);
    EXPECT_EQ(internetScan.linkList->item(0)->text(), server.url("/папка?имя=1"));

    internetScan.linkListOption->setChecked(true);
    EXPECT_TRUE(whileOpen([&] { internetScan.scanButton->click(); }));
    EXPECT_EQ(TestHttpServer::target(server.requests().last()), "/\xef\xe0\xef\xea\xe0?\xe8\xec\xff=1");
    EXPECT_EQ(mainWindow.collector().foundAddresses(), QStringList{"cyrillic@site.qq"});
    EXPECT_TRUE(warnings().isEmpty());
}

// The blank line keeps its row, since an empty link has a meaning of its own in a run. The line
// end after the last link adds no fourth row.
TEST_F(InternetWindow, LoadsTheLinkListFromAFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("links.txt");
    ASSERT_TRUE(test::writeAll(path, "http://a.qq/\r\n\r\nhttp://b.qq/\n"));
    FileDialog::setNextFileName(path);
    internetScan.openLinkList();
    EXPECT_EQ(FileDialog::lastOffered().filters, "Text Files (*.txt)");
    ASSERT_EQ(internetScan.linkList->count(), 3);
    EXPECT_EQ(internetScan.linkList->item(1)->text(), "");
    EXPECT_EQ(internetScan.linkList->currentRow(), 0);

    // A file that cannot be opened is reported and leaves the loaded list as it was; so does
    // cancelling the dialog.
    FileDialog::setNextFileName(dir.filePath("missing.txt"));
    internetScan.openLinkList();
    ASSERT_EQ(MessageBox::shown().size(), 1u);
    EXPECT_EQ(MessageBox::shown()[0].kind, MessageBox::Kind::Error);
    EXPECT_EQ(MessageBox::shown()[0].caption, "Ravelin");
    EXPECT_EQ(MessageBox::shown()[0].text,
              "Не удалось открыть файл «" + dir.filePath("missing.txt") + "»: нет такого файла или папки.");
    EXPECT_EQ(internetScan.linkList->count(), 3);

    FileDialog::setNextCancel();
    internetScan.openLinkList();
    EXPECT_EQ(internetScan.linkList->count(), 3);
}

TEST_F(InternetWindow, HintsFollowTheMouse) {
    QStatusBar* status = internetScan.findChild<QStatusBar*>();
    ASSERT_TRUE(status);
    // Sends the move straight to the widget, so neither the real pointer nor a shown window is
    // needed. The default point lies near the corner, which for the group is clear of the controls
    // inside it.
    const auto moveOver = [](QWidget* widget, QPoint pos = {2, 2}) {
        QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &move);
    };
    struct Case {
        QWidget* widget;
        QString hint;
    } cases[] = {
        {internetScan.addressOption, "Сканирование указанного адреса..."},
        {internetScan.linkListOption, "Сканирование списка сайтов..."},
        {internetScan.openLinkListButton, "Открыть список ссылок..."},
        {internetScan.scanButton, "Начать сканирование..."},
        {internetScan.modeGroup, ""},
    };
    for (const Case& c : cases) {
        // A known message goes in first, so an empty hint proves that the status was cleared and
        // not that it had been empty.
        status->showMessage("before");
        moveOver(c.widget);
        EXPECT_EQ(status->currentMessage(), c.hint) << c.hint.toStdString();
    }
    // Over the address field, inside the group, the status stays as it was.
    status->showMessage("before");
    // The event goes to the group, with a point that lies over the field; the position alone sets
    // this case apart from the one that clears the hint.
    moveOver(internetScan.modeGroup, internetScan.addressField->geometry().center());
    EXPECT_EQ(status->currentMessage(), "before");
}

// One run of the program with its settings in `folder`: the internet scan is opened from
// the menu, `inside` runs in it and closes it, then the program ends by `leave`.
void runProgram(const QString& folder, const std::function<void(InternetScanWindow&)>& inside,
                const std::function<void(MainWindow&)>& leave) {
    // Both windows are new in a run and destroyed when it returns, so the next run learns the
    // chosen mode from the folder.
    MainWindow mainWindow(nullptr, {folder, folder});
    InternetScanWindow internetScan(&mainWindow, hostOf(mainWindow));
    mainWindow.setWindows(nullptr, &internetScan, nullptr);
    // Queued before the menu call, which stays in the modal loop until `inside` closes the window.
    QTimer::singleShot(0, &internetScan, [&] { inside(internetScan); });
    mainWindow.openInternetScan();
    leave(mainWindow);
}

// Four runs share one settings file. The first picks the list and leaves by quit(), so the second
// still offers the single address. The third picks the list again and leaves by close(), so the
// fourth offers the list and the file holds "Check=3".
TEST(InternetWindowSettings, ModeSurvivesARestartOnlyThroughTheCloseBox) {
    QTemporaryDir dir;
    ASSERT_TRUE(test::writeAll(dir.filePath("settings.ini"), "[Options]\r\nCheck=1\r\n"));
    MessageBox::setTestMode(true);
    int exits = 0;
    ProcessExit::setRecorder([&](int) { ++exits; });
    const auto chooseLinkList = [](InternetScanWindow& internetScan) {
        EXPECT_TRUE(internetScan.addressOption->isChecked());
        internetScan.linkListOption->setChecked(true);
        internetScan.close();
    };
    bool linkListOffered = false;
    const auto look = [&](InternetScanWindow& internetScan) {
        linkListOffered = internetScan.linkListOption->isChecked();
        internetScan.close();
    };

    runProgram(dir.path(), chooseLinkList, [](MainWindow& mainWindow) { mainWindow.quit(); }); // "Выйти"
    runProgram(dir.path(), look, [](MainWindow& mainWindow) { mainWindow.close(); });
    EXPECT_FALSE(linkListOffered);

    runProgram(dir.path(), chooseLinkList,
               [](MainWindow& mainWindow) { mainWindow.close(); }); // the close box
    runProgram(dir.path(), look, [](MainWindow& mainWindow) { mainWindow.quit(); });
    EXPECT_TRUE(linkListOffered);
    EXPECT_TRUE(test::readAll(dir.filePath("settings.ini")).contains("Check=3"));
    // quit() and close() both end the process, once in each of the four runs.
    EXPECT_EQ(exits, 4);
    // The recorder holds a reference to the local `exits`, so it must be taken out before the test
    // returns.
    ProcessExit::setRecorder({});
}

// A remembered address longer than the field opens at its start, where the scheme and
// the site are; the two modes' pictures are alike in size.
TEST_F(InternetWindow, ALongAddressOpensAtItsStartBesidePicturesOfOneSize) {
    // Set before the opening, because that is when the field is filled. The address is 223
    // characters long, 23 for the site and 200 for the path.
    mainWindow.remembered().scanAddress = QStringLiteral("http://ravelin.example/") + QString(200, u'a');
    bool opened = false;
    whileOpen([&] {
        opened = true;
        // QLineEdit::setText() leaves the cursor at the end, which would scroll a long address to
        // its tail, so the opening has to move it back.
        EXPECT_EQ(internetScan.addressField->cursorPosition(), 0);
        const QPixmap single = internetScan.addressPicture->pixmap();
        const QPixmap list = internetScan.linkListPicture->pixmap();
        // The size is taken after division by the pixel ratio, so 32 by 32 holds on a scaled
        // screen too.
        EXPECT_EQ(single.deviceIndependentSize(), QSizeF(32, 32));
        EXPECT_EQ(list.deviceIndependentSize(), single.deviceIndependentSize());
        EXPECT_EQ(internetScan.addressPicture->size(), internetScan.linkListPicture->size());
    });
    EXPECT_TRUE(opened);
}

} // namespace
