/*
 * Drives the main window's save command from end to end and checks three things: the message box
 * shown, what the file dialog was offered and the bytes on disk. The fixture puts both dialogs in
 * test mode, so a test queues the dialog's answer, triggers the button or menu item, then inspects
 * the recorded box and the file. Expected contents come from golden files. Each box check also
 * clears the record, so the next one starts from an empty list.
 */
#include "ExportFixtures.h"
#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "app/MainWindow.h"
#include "gui/common/FileDialog.h"
#include "gui/common/MessageBox.h"

#include <QAction>
#include <QDir>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace ravelin;
using ravelin::test::golden;
using ravelin::test::readAll;
using ravelin::test::writeAll;

namespace {

const QString kText = QStringLiteral("Txt files (*.txt)");
const QString kHtml = QStringLiteral("html files (*.html)");

struct SaveCommandTest : ::testing::Test {
    // Declared before mainWindow, whose initializer calls dir.path(); the folder is also destroyed
    // after the window.
    QTemporaryDir dir;
    MainWindow mainWindow{nullptr, MainWindow::Locations{dir.path(), dir.path()}};

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        MessageBox::setTestMode(true);
        MessageBox::clearShown();
        FileDialog::setTestMode(true);
    }
    void TearDown() override {
        // The modes are static state, so they are switched back to keep them from reaching tests
        // of other fixtures.
        MessageBox::setTestMode(false);
        FileDialog::setTestMode(false);
    }
    void addTwo() {
        mainWindow.collector().AppendFoundAddress(QStringLiteral("user@example.com"));
        mainWindow.collector().AppendFoundAddress(QStringLiteral("Info.Desk@mail.example.org"));
    }
    QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
    // Saves through the toolbar button, as the user would.
    void save(const QString& path, const QString& filter) {
        // Must precede the click: click() emits its signal synchronously, so the answer has to be
        // waiting by then.
        FileDialog::setNextFileName(path, filter);
        mainWindow.saveButton->click();
    }
    void expectOnlyBox(MessageBox::Kind kind, const QString& text) {
        // Guards the at(0) calls below. A failure here returns from this helper only: the calling
        // test goes on, and the boxes stay uncleared for its next check.
        ASSERT_EQ(MessageBox::shown().size(), 1u);
        EXPECT_EQ(MessageBox::shown().at(0).kind, kind);
        EXPECT_EQ(MessageBox::shown().at(0).caption, QStringLiteral("Ravelin"));
        EXPECT_TRUE(MessageBox::shown().at(0).text.contains(text))
            << MessageBox::shown().at(0).text.toStdString();
        MessageBox::clearShown();
    }
};

} // namespace

TEST_F(SaveCommandTest, EmptyListOnlyWarnsFromToolbarAndMenu) {
    mainWindow.saveButton->click();
    expectOnlyBox(MessageBox::Kind::Warning, QStringLiteral("Внимание!Список Email пуст!"));
    mainWindow.saveItem->trigger();
    expectOnlyBox(MessageBox::Kind::Warning, QStringLiteral("Внимание!Список Email пуст!"));
    EXPECT_TRUE(FileDialog::lastOffered().filters.isEmpty()); // no dialog was shown
}

TEST_F(SaveCommandTest, WritesTheChosenFormatAndOffersTheLastFilterAndNameNextTime) {
    addTwo();
    // The name has no suffix; the chosen filter supplies it, so "list" with kText ends up as
    // list.txt.
    save(path("list"), kText);
    EXPECT_EQ(FileDialog::lastOffered().filters, kText + QStringLiteral(";;") + kHtml);
    EXPECT_EQ(FileDialog::lastOffered().selectedFilter, QString());
    EXPECT_EQ(FileDialog::lastOffered().fileName, QString());
    expectOnlyBox(MessageBox::Kind::Information, QStringLiteral("Успешно сохранено!"));
    EXPECT_EQ(readAll(path("list.txt")), golden(QStringLiteral("two.txt")));

    FileDialog::setNextFileName(path("page"), kHtml);
    mainWindow.saveItem->trigger();
    // The menu item is offered what the toolbar save left behind, so both share one memory of
    // filter and name.
    EXPECT_EQ(FileDialog::lastOffered().selectedFilter, kText);
    EXPECT_EQ(FileDialog::lastOffered().fileName, path("list.txt"));
    expectOnlyBox(MessageBox::Kind::Information, QStringLiteral("Успешно сохранено!"));
    EXPECT_EQ(readAll(path("page.html")), golden(QStringLiteral("two.html")));

    // Cancelling writes nothing and forgets nothing.
    FileDialog::setNextCancel();
    mainWindow.saveButton->click();
    EXPECT_TRUE(MessageBox::shown().empty());
    // An existing file is replaced without a question.
    ASSERT_TRUE(writeAll(path("list.txt"), QByteArray(1000, 'x')));
    save(path("list.txt"), kText);
    // Still the values of the page.html save, which shows that the cancelled dialog in between did
    // not reset them.
    EXPECT_EQ(FileDialog::lastOffered().selectedFilter, kHtml);
    EXPECT_EQ(FileDialog::lastOffered().fileName, path("page.html"));
    expectOnlyBox(MessageBox::Kind::Information, QStringLiteral("Успешно сохранено!"));
    EXPECT_EQ(readAll(path("list.txt")), golden(QStringLiteral("two.txt")));
}

TEST_F(SaveCommandTest, UnwritableTargetReachesTheErrorReportAndKeepsTheOldFile) {
    addTwo();
    // The folder's name already ends in .txt, so the save targets the folder itself.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.txt")));
    save(path("folder.txt"), kText);
    expectOnlyBox(MessageBox::Kind::Error,
                  "Не удалось записать файл «" + path("folder.txt") + "»: это папка.");

    // Comes after the folder case, which needs no size limit and so runs everywhere.
    RAVELIN_SKIP_WITHOUT_FILE_SIZE_LIMIT();
    const QByteArray old = QByteArrayLiteral("old\r\n");
    ASSERT_TRUE(writeAll(path("page.html"), old));
    {
        // Scoped to the save alone, so the limit object is gone before the results are checked.
        ravelin::test::FileSizeLimit full(16);
        save(path("page.html"), kHtml);
    }
    expectOnlyBox(MessageBox::Kind::Error,
                  "Не удалось записать файл «" + path("page.html") + "»: файл слишком большой.");
    // The failed save must leave the earlier bytes whole, neither truncated nor partly
    // overwritten.
    EXPECT_EQ(readAll(path("page.html")), old);
}
