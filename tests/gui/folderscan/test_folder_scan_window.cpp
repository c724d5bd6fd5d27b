/*
 * Drives the real folder window on top of a real main window, with file dialogs and message boxes
 * replaced by their test modes. A folder is chosen through the dialog double, the scan is run, and
 * the result is read from the window's own widgets and from the main window's collector, where the
 * addresses go. The main subject is the state during a run: what is enabled and shown, and what a
 * close request does before the run has ended. The rest covers a cancelled choice and a document
 * that cannot be opened.
 */
#include "TestSupport.h"
#include "app/MainWindow.h"
#include "gui/common/ErrorReport.h"
#include "gui/common/FileDialog.h"
#include "gui/common/MessageBox.h"
#include "gui/folderscan/FolderScanWindow.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace ravelin;
using ravelin::test::writeAll;
namespace name = objectNames::folderScanWindow;

namespace {

struct FolderScanWindowTest : ::testing::Test {
    // Must come before the window, which is built from its main text and collector; members are
    // destroyed in reverse, so the window goes first.
    MainWindow mainWindow;
    FolderScanWindow window{&mainWindow, mainWindow.mainText(), mainWindow.collector()};
    QTemporaryDir dir;

    void SetUp() override {
        MessageBox::setTestMode(true);
        // The list of shown boxes is reached through static calls and outlives a test, so boxes
        // from an earlier one must be cleared before any are counted.
        MessageBox::clearShown();
        FileDialog::setTestMode(true);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        MessageBox::setTestMode(false);
        FileDialog::setTestMode(false);
    }

    // Finds a widget by type and object name; a name that matches nothing is recorded as a failure
    // under that name.
    template <class W> W* control(const char* name) {
        W* widget = window.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString status() { return control<QLabel>(name::counterLabel)->text(); }
    QStringList files() {
        QStringList names;
        auto* list = control<QListWidget>(name::fileList);
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }
    void choose(const QString& folder) {
        // The answer has to be set before the dialog opens, as the double gives it to the next
        // one.
        FileDialog::setNextFileName(folder);
        window.chooseFolder();
    }
};

} // namespace

TEST_F(FolderScanWindowTest, ChosenFolderIsScannedACloseInMidRunWaitsForItsEndAndCancelRefusesStart) {
    EXPECT_EQ(status(), QStringLiteral("Найдено файлов: 0"));
    // The window has not been shown yet, so `isVisible()` would be false for any child.
    // `isHidden()` tells whether the label itself is hidden.
    EXPECT_TRUE(control<QLabel>(name::runningLabel)->isHidden());
    ASSERT_TRUE(writeAll(dir.filePath(QStringLiteral("a.txt")), "ann@example.com"));
    ASSERT_TRUE(writeAll(dir.filePath(QStringLiteral("b.xml")), "<to>bob@example.com</to>"));

    choose(dir.path());
    EXPECT_EQ(FileDialog::lastOffered().title, QStringLiteral("Выберите папку для сканирования..."));
    EXPECT_EQ(control<QLineEdit>(name::folderField)->text(),
              QDir::toNativeSeparators(dir.path()) + QDir::separator());

    // What the window shows while the run is under way, seen from inside one of its yields.
    // A close request then (close box or Esc) is kept until the run is over: the run still
    // appends to the main window's list.
    const std::pair<const char*, std::function<void()>> closeRequests[] = {
        {"close box", [&] { window.close(); }},
        {"Esc", [&] { QTest::keyClick(&window, Qt::Key_Escape); }},
    };
    QStringList expected;
    for (const auto& [road, requestClose] : closeRequests) {
        SCOPED_TRACE(road);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Each flag starts with the value the checks below reject, so the test fails if the timer
        // never fires during the run.
        bool startEnabled = true;
        bool labelShown = false;
        bool openAfterRequest = false;
        // A timer of 0 ms fires only when events are processed. `startScan()` does that in its
        // yields and returns when the run is over, so the lambda sees the window in the middle of
        // the run.
        QTimer::singleShot(0, &window, [&] {
            startEnabled = control<QPushButton>(name::startButton)->isEnabled();
            labelShown = control<QLabel>(name::runningLabel)->isVisible();
            requestClose();
            // Read straight after the request: the window must still be open here, and closed by
            // the time `startScan()` has returned.
            openAfterRequest = window.isVisible();
        });
        window.startScan();
        EXPECT_FALSE(startEnabled);
        EXPECT_TRUE(labelShown);
        EXPECT_TRUE(openAfterRequest);
        EXPECT_FALSE(window.isVisible()) << "closed once the run is over";
        EXPECT_TRUE(control<QPushButton>(name::startButton)->isEnabled());
        EXPECT_TRUE(control<QLabel>(name::runningLabel)->isHidden());
        EXPECT_EQ(files(), (QStringList{"a.txt", "b.xml"}));
        EXPECT_EQ(control<QListWidget>(name::fileList)->currentRow(), 0);
        EXPECT_EQ(status(), QStringLiteral("Найдено файлов: 2"));
        // The collector's list grows with each pass, to two rows and then four, while the window's
        // file list is replaced and stays at two.
        expected << QStringLiteral("ann@example.com") << QStringLiteral("bob@example.com");
        EXPECT_EQ(mainWindow.collector().foundAddresses(), expected);
        EXPECT_TRUE(MessageBox::shown().empty());
    }

    // Without a request the window stays open after the run.
    window.show();
    window.startScan();
    EXPECT_TRUE(window.isVisible());
    // With no run under way the window closes at once.
    window.reject();
    EXPECT_FALSE(window.isVisible());

    // Cancelling empties the field instead of keeping the earlier folder, so the start that
    // follows is refused. The refusal clears the file list but leaves the count of the last run in
    // the status.
    FileDialog::setNextCancel();
    window.chooseFolder();
    EXPECT_TRUE(control<QLineEdit>(name::folderField)->text().isEmpty());
    window.startScan();
    ASSERT_EQ(MessageBox::shown().size(), 1u);
    EXPECT_EQ(MessageBox::shown().at(0).kind, MessageBox::Kind::Warning);
    EXPECT_EQ(MessageBox::shown().at(0).caption, QStringLiteral("Ravelin"));
    EXPECT_EQ(MessageBox::shown().at(0).text, QStringLiteral("Не выбрана папка для сканирования!"));
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(status(), QStringLiteral("Найдено файлов: 2"));
}

// `RunFolderScan` throws on such a document, but here the error ends up in a message box and
// `startScan()` returns normally. The window must be ready for another run, and the address found
// before the failure stays in the main window's list.
TEST_F(FolderScanWindowTest, UnreadableDocumentReachesTheErrorReportAndRestoresTheWindow) {
    ASSERT_TRUE(writeAll(dir.filePath(QStringLiteral("a.txt")), "ann@example.com"));
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("gone.txt"))));
    choose(dir.path());
    window.startScan();

    ASSERT_EQ(MessageBox::shown().size(), 1u);
    EXPECT_EQ(MessageBox::shown().at(0).kind, MessageBox::Kind::Error);
    EXPECT_TRUE(MessageBox::shown().at(0).text.contains(QStringLiteral("gone.txt")));
    EXPECT_TRUE(control<QPushButton>(name::startButton)->isEnabled());
    EXPECT_TRUE(control<QLabel>(name::runningLabel)->isHidden());
    EXPECT_EQ(mainWindow.collector().foundAddresses(), QStringList{QStringLiteral("ann@example.com")});
}
