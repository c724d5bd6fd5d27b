/*
 * Runs the folder-scan window against a real main window, with message boxes and file dialogs in
 * test mode, so that the tests queue the chosen folder and read back the boxes shown. Each test
 * writes small documents to a temporary folder, chooses it, starts the run and checks the widgets,
 * found by name, and the addresses in the main window's collector. The run happens inside
 * startClick, so its middle can be seen only from an event handled while that call is in progress.
 */
#include "ErrorReport.h"
#include "FileDialog.h"
#include "FolderScanWindow.h"
#include "MainWindow.h"
#include "MessageBox.h"
#include "TestSupport.h"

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

namespace {

// The main window is declared before the form because the form is built from its text and
// collector; members are destroyed in reverse, so the form goes first.
struct FolderScanWindowTest : ::testing::Test {
    TForm1 main;
    TForm5 form{&main, main.mainText(), main.collector()};
    QTemporaryDir dir;

    void SetUp() override {
        MessageBox::setTestMode(true);
        // The record of shown boxes is shared by the whole process, so boxes left by an earlier
        // test would spoil the counts below.
        MessageBox::clearShown();
        FileDialog::setTestMode(true);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        MessageBox::setTestMode(false);
        FileDialog::setTestMode(false);
    }

    // Finds a child by object name and type. A miss is reported with EXPECT because ASSERT cannot
    // be used in a function that returns a value.
    template <class W> W* control(const char* name) {
        W* widget = form.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString status() { return control<QLabel>("find")->text(); }
    QStringList files() {
        QStringList names;
        auto* list = control<QListWidget>("Files");
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }
    // The answer has to be queued first: cClick opens the dialog, which takes it.
    void choose(const QString& folder) {
        FileDialog::setNextFileName(folder);
        form.cClick();
    }
};

} // namespace

TEST_F(FolderScanWindowTest, ChosenFolderIsScannedACloseInMidRunWaitsForItsEndAndCancelRefusesStart) {
    EXPECT_EQ(status(), QStringLiteral("Найдено файлов: 0"));
    EXPECT_TRUE(control<QLabel>("Label3")->isHidden());
    ASSERT_TRUE(writeAll(dir.filePath(QStringLiteral("a.txt")), "ann@example.com"));
    ASSERT_TRUE(writeAll(dir.filePath(QStringLiteral("b.xml")), "<to>bob@example.com</to>"));

    choose(dir.path());
    EXPECT_EQ(FileDialog::lastOffered().title, QStringLiteral("Выберите папку для сканирования..."));
    // The field shows the folder with native separators and one added at the end, so /tmp/x reads
    // /tmp/x/.
    EXPECT_EQ(control<QLineEdit>("dir")->text(), QDir::toNativeSeparators(dir.path()) + QDir::separator());

    // What the window shows while the run is under way, seen from inside one of its yields.
    // A close request then (close box or Esc) is kept until the run is over: the run still
    // appends to the main window's list.
    const std::pair<const char*, std::function<void()>> closeRequests[] = {
        {"close box", [&] { form.close(); }},
        {"Esc", [&] { QTest::keyClick(&form, Qt::Key_Escape); }},
    };
    // Kept outside the loop because the collector is not emptied between runs: after the second
    // round it holds ann, bob, ann, bob, while the file list and the count start over at two.
    QStringList expected;
    for (const auto& [road, requestClose] : closeRequests) {
        SCOPED_TRACE(road);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // Each flag starts at the value the checks reject, so the test also fails if the timer
        // never fires during the run.
        bool startEnabled = true;
        bool labelShown = false;
        bool openAfterRequest = false;
        // Queued before the run and not handled until startClick lets events through, which puts
        // the lambda in the middle of the run.
        QTimer::singleShot(0, &form, [&] {
            startEnabled = control<QPushButton>("start")->isEnabled();
            labelShown = control<QLabel>("Label3")->isVisible();
            requestClose();
            openAfterRequest = form.isVisible();
        });
        form.startClick();
        EXPECT_FALSE(startEnabled);
        EXPECT_TRUE(labelShown);
        EXPECT_TRUE(openAfterRequest);
        EXPECT_FALSE(form.isVisible()) << "closed once the run is over";
        EXPECT_TRUE(control<QPushButton>("start")->isEnabled());
        EXPECT_TRUE(control<QLabel>("Label3")->isHidden());
        EXPECT_EQ(files(), (QStringList{"a.txt", "b.xml"}));
        EXPECT_EQ(control<QListWidget>("Files")->currentRow(), 0);
        EXPECT_EQ(status(), QStringLiteral("Найдено файлов: 2"));
        expected << QStringLiteral("ann@example.com") << QStringLiteral("bob@example.com");
        EXPECT_EQ(main.collector().foundAddresses(), expected);
        EXPECT_TRUE(MessageBox::shown().empty());
    }

    // Without a request the window stays open after the run.
    form.show();
    form.startClick();
    EXPECT_TRUE(form.isVisible());
    // With no run under way a close request takes effect at once.
    form.reject();
    EXPECT_FALSE(form.isVisible());

    // Cancelling the dialog clears the folder chosen earlier, so the next start has nothing to
    // scan and only warns.
    FileDialog::setNextCancel();
    form.cClick();
    EXPECT_TRUE(control<QLineEdit>("dir")->text().isEmpty());
    form.startClick();
    ASSERT_EQ(MessageBox::shown().size(), 1u);
    EXPECT_EQ(MessageBox::shown().at(0).kind, MessageBox::Kind::Warning);
    EXPECT_EQ(MessageBox::shown().at(0).caption, QStringLiteral("Ravelin"));
    EXPECT_EQ(MessageBox::shown().at(0).text, QStringLiteral("Не выбрана папка для сканирования!"));
    EXPECT_TRUE(files().isEmpty());
    // The refused start leaves the file list empty, but the label keeps the count of the last real
    // run.
    EXPECT_EQ(status(), QStringLiteral("Найдено файлов: 2"));
}

TEST_F(FolderScanWindowTest, UnreadableDocumentReachesTheErrorReportAndRestoresTheWindow) {
    ASSERT_TRUE(writeAll(dir.filePath(QStringLiteral("a.txt")), "ann@example.com"));
    // A link to a missing target has a name the scan picks up but cannot be opened, even by root,
    // whom a file without read permission would not stop.
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("gone.txt"))));
    choose(dir.path());
    form.startClick();

    ASSERT_EQ(MessageBox::shown().size(), 1u);
    EXPECT_EQ(MessageBox::shown().at(0).kind, MessageBox::Kind::Error);
    EXPECT_TRUE(MessageBox::shown().at(0).text.contains(QStringLiteral("gone.txt")));
    EXPECT_TRUE(control<QPushButton>("start")->isEnabled());
    EXPECT_TRUE(control<QLabel>("Label3")->isHidden());
    // The failure on one document does not cost the address found in the other.
    EXPECT_EQ(main.collector().foundAddresses(), QStringList{QStringLiteral("ann@example.com")});
}
