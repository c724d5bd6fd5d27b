// The folder-scan and internet-scan windows, opened with the main window's keys, take
// the keyboard: each is the active window with the focus on the control its state calls
// for, and Esc, sent where the keyboard goes, closes it.
#include "app/MainWindow.h"
#include "gui/common/FileDialog.h"
#include "gui/common/MessageBox.h"
#include "gui/folderscan/FolderScanWindow.h"
#include "gui/internetscan/InternetScanWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace ravelin;

namespace {

class ScanWindowFocus : public ::testing::Test {
protected:
    void SetUp() override {
        MessageBox::setTestMode(true);
        FileDialog::setTestMode(true);
        mainWindow.setWindows(nullptr, &internetScan, &folderScan);
        mainWindow.show();
    }
    void TearDown() override {
        MessageBox::setTestMode(false);
        FileDialog::setTestMode(false);
    }

    struct Seen {
        QWidget* active = nullptr;
        QWidget* focus = nullptr;
        bool closedByEsc = false;
    };
    // Opens `window` with Ctrl+`key` on the main window and, once it has settled on
    // `expectedFocus`, notes where the keyboard is and presses Esc there.
    Seen open(Qt::Key key, QDialog& window, QWidget* expectedFocus) {
        Seen seen;
        QApplication::setActiveWindow(&mainWindow);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
        QTimer::singleShot(0, &window, [&] {
            // Where the keyboard is when it has not settled is what the checks report.
            (void)QTest::qWaitFor([&] { return QApplication::focusWidget() == expectedFocus; }, 2000);
            seen.active = QApplication::activeWindow();
            seen.focus = QApplication::focusWidget();
            if (seen.focus)
                QTest::keyClick(seen.focus, Qt::Key_Escape);
            seen.closedByEsc = !window.isVisible();
            window.reject();
        });
        QTest::keyClick(&mainWindow, key, Qt::ControlModifier);
        return seen;
    }

    QTemporaryDir dir;
    MainWindow mainWindow{nullptr, {dir.path(), dir.path()}};
    InternetScanWindow internetScan{&mainWindow, {mainWindow.mainText(), mainWindow.remembered(), [] {}}};
    FolderScanWindow folderScan{&mainWindow, mainWindow.mainText(), mainWindow.collector()};
};

TEST_F(ScanWindowFocus, FolderScanStartsOnTheFolderButtonThenOnStart) {
    auto* choose = folderScan.findChild<QPushButton*>(objectNames::folderScanWindow::chooseFolderButton);
    auto* start = folderScan.findChild<QPushButton*>(objectNames::folderScanWindow::startButton);
    for (QWidget* expected : {static_cast<QWidget*>(choose), static_cast<QWidget*>(start)}) {
        SCOPED_TRACE(expected->objectName().toStdString());
        const Seen seen = open(Qt::Key_D, folderScan, expected);
        EXPECT_EQ(seen.active, &folderScan);
        EXPECT_EQ(seen.focus, expected);
        EXPECT_TRUE(seen.closedByEsc);
        // Then with a folder chosen.
        FileDialog::setNextFileName(dir.path());
        folderScan.chooseFolder();
    }
}

TEST_F(ScanWindowFocus, InternetScanStartsOnWhatTheModeUses) {
    const struct {
        const char* mode;
        QStringList links;
        QWidget* expected;
    } cases[] = {
        {"1", {}, internetScan.addressField},
        {"3", {}, internetScan.openLinkListButton},
        {"3", {QStringLiteral("http://a.example/")}, internetScan.linkList},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected->metaObject()->className());
        mainWindow.remembered().scanMode = QLatin1String(c.mode);
        QList<Link> links;
        for (const QString& link : c.links)
            links.append({link, link.toUtf8()});
        internetScan.setLinks(links);
        const Seen seen = open(Qt::Key_F, internetScan, c.expected);
        EXPECT_EQ(seen.active, &internetScan);
        EXPECT_EQ(seen.focus, c.expected);
        EXPECT_TRUE(seen.closedByEsc);
    }
}

} // namespace
