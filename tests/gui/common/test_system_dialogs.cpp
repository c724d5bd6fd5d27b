// Qt's own file and folder dialogs (the ones Linux shows without a desktop's own), opened
// by the program's commands and answered the way a user answers them: an entry picked in
// the dialog's type list, a name typed, Enter. The dialog seam's double stands in for
// them everywhere else.
#include "TestSupport.h"
#include "app/MainWindow.h"
#include "gui/common/FileDialog.h"
#include "gui/common/MessageBox.h"
#include "gui/export/AddressExport.h"
#include "gui/folderscan/FolderScanWindow.h"
#include "gui/intake/MainText.h"
#include "gui/internetscan/InternetScanWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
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
using ravelin::test::readAll;
using ravelin::test::writeAll;

namespace {

class SystemDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Documents/letters")));
        FileDialog::setTestMode(false);
        MessageBox::setTestMode(true);
        MessageBox::clearShown();
    }
    void TearDown() override {
        MessageBox::setTestMode(false);
        FileDialog::setTestMode(false);
    }

    QString documents() const { return home.filePath(QStringLiteral("Documents")); }
    QString inDocuments(const QString& name) const { return documents() + QLatin1Char('/') + name; }

    // Opens a dialog through `open` and, once Qt's file dialog is up as the modal window,
    // lets `answer` read it and answer it as the user would. False when no dialog showed;
    // a dialog `answer` leaves open is closed with a failure.
    bool answer(const std::function<void()>& open, const std::function<void(QFileDialog&)>& answer) {
        bool shown = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || shown)
                return;
            shown = true;
            poll.stop();
            // The user answers a dialog that has the keyboard: the name field follows what
            // is typed into it only while it has the focus.
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            answer(*dialog);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog is still open";
                dialog->reject();
            }
        });
        poll.start();
        open();
        return shown;
    }

    static QComboBox* typeList(QFileDialog& dialog) { return dialog.findChild<QComboBox*>("fileTypeCombo"); }
    static QLineEdit* nameField(QFileDialog& dialog) { return dialog.findChild<QLineEdit*>("fileNameEdit"); }
    static QStringList types(QFileDialog& dialog) {
        QStringList shown;
        for (int i = 0; i < typeList(dialog)->count(); ++i)
            shown << typeList(dialog)->itemText(i);
        return shown;
    }

    // Moves through the type list with the arrow keys until the entry shows.
    static void pickType(QFileDialog& dialog, const QString& entry) {
        QComboBox* list = typeList(dialog);
        const int target = list->findText(entry);
        ASSERT_GE(target, 0) << entry.toStdString();
        list->setFocus();
        for (int keys = 0; keys < list->count() && list->currentIndex() != target; ++keys)
            QTest::keyClick(list, list->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(list->currentIndex(), target);
    }
    // Types each part of `path` into the name field in turn, Enter after each: a folder's
    // name opens the folder, the last part answers the dialog.
    static void typeAndEnter(QFileDialog& dialog, const QString& path) {
        QLineEdit* field = nameField(dialog);
        field->setFocus();
        for (const QString& part : path.split(QLatin1Char('/'))) {
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, part);
            QTest::keyClick(field, Qt::Key_Return);
        }
    }

    QTemporaryDir home;
    ravelin::test::HomeFolder homeFolder{home.path()};
};

TEST_F(SystemDialogs, SaveWritesTheFormatOfTheEntryPickedAndOffersEntryAndNameAgain) {
    MainWindow mainWindow(nullptr, {home.path(), home.path()});
    mainWindow.collector().AppendFoundAddress(QStringLiteral("user@example.com"));
    mainWindow.collector().AppendFoundAddress(QStringLiteral("Info.Desk@mail.example.org"));
    const QByteArray text = TextExportBytes(mainWindow.collector().foundAddresses());
    const QByteArray html = HtmlExportBytes(mainWindow.collector().listedAddresses(), 2);

    const struct {
        const char* offeredType;
        const char* offeredName;
        const char* pick;
        const char* typed;
        const char* saved; // in the documents folder
        const QByteArray& content;
    } saves[] = {
        {"Txt files", "", "html files", "out", "out.html", html},
        {"html files", "out.html", "Txt files", "list", "list.txt", text},
        {"Txt files", "list.txt", "html files", "letters/page.htm", "letters/page.htm", html},
        {"html files", "page.htm", "html files", "page.html", "letters/page.html", html},
        {"html files", "page.html", "Txt files", "list.txt", "letters/list.txt", text},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.saved);
        QString offeredType, offeredName;
        ASSERT_TRUE(answer([&] { mainWindow.saveButton->click(); },
                           [&](QFileDialog& dialog) {
                               EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Сохранить как"));
                               EXPECT_EQ(types(dialog), (QStringList{"Txt files", "html files"}));
                               offeredType = typeList(dialog)->currentText();
                               offeredName = nameField(dialog)->text();
                               pickType(dialog, QLatin1String(save.pick));
                               typeAndEnter(dialog, QLatin1String(save.typed));
                           }));
        EXPECT_EQ(offeredType, QLatin1String(save.offeredType));
        EXPECT_EQ(offeredName, QLatin1String(save.offeredName));
        EXPECT_EQ(readAll(inDocuments(QLatin1String(save.saved))), save.content);
        ASSERT_EQ(MessageBox::shown().size(), 1u);
        EXPECT_EQ(MessageBox::shown().back().text, QStringLiteral("Успешно сохранено!"));
        MessageBox::clearShown();
    }

    // Esc writes nothing.
    ASSERT_TRUE(answer([&] { mainWindow.saveItem->trigger(); },
                       [](QFileDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }));
    EXPECT_TRUE(MessageBox::shown().empty());
}

// The first dialog of a run starts in the documents folder, whichever it is; every later
// one in the folder of the last file or folder chosen, also in another kind of dialog.
TEST_F(SystemDialogs, OpenLinkListAndFolderDialogsStartInDocumentsThenInTheFolderLastUsed) {
    MainWindow mainWindow(nullptr, {home.path(), home.path()});
    InternetScanWindow internetScan(&mainWindow, {mainWindow.mainText(), mainWindow.remembered(), [] {}});
    FolderScanWindow folderScan(&mainWindow, mainWindow.mainText(), mainWindow.collector());
    const QString letters = inDocuments(QStringLiteral("letters"));
    ASSERT_TRUE(QDir().mkpath(inDocuments(QStringLiteral("archive"))));
    ASSERT_TRUE(writeAll(letters + QStringLiteral("/note.txt"), "write to ann@example.com"));
    ASSERT_TRUE(
        writeAll(letters + QStringLiteral("/links.txt"), "http://a.example/1\r\nhttp://a.example/2\r\n"));

    QString startedIn;
    const auto cancel = [&](QFileDialog& dialog) {
        startedIn = dialog.directory().absolutePath();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    };
    // A cancelled dialog leaves the next one where it started.
    ASSERT_TRUE(answer([&] { mainWindow.openDocument(); }, cancel));
    EXPECT_EQ(startedIn, documents());

    ASSERT_TRUE(answer([&] { mainWindow.openDocument(); },
                       [&](QFileDialog& dialog) {
                           startedIn = dialog.directory().absolutePath();
                           EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Открыть"));
                           EXPECT_EQ(types(dialog), QStringList{"Files"});
                           typeAndEnter(dialog, QStringLiteral("letters/note.txt"));
                       }));
    EXPECT_EQ(startedIn, documents());
    EXPECT_EQ(mainWindow.mainText().plainText(), QStringLiteral("write to ann@example.com"));

    ASSERT_TRUE(answer([&] { internetScan.openLinkListButton->click(); },
                       [&](QFileDialog& dialog) {
                           startedIn = dialog.directory().absolutePath();
                           EXPECT_EQ(types(dialog), QStringList{"Text Files"});
                           typeAndEnter(dialog, QStringLiteral("links.txt"));
                       }));
    EXPECT_EQ(startedIn, letters);
    ASSERT_EQ(internetScan.linkList->count(), 2);
    EXPECT_EQ(internetScan.linkList->item(1)->text(), QStringLiteral("http://a.example/2"));

    // The folder browser: up from "letters", then "archive" chosen by its name.
    auto* folderField = folderScan.findChild<QLineEdit*>(objectNames::folderScanWindow::folderField);
    ASSERT_TRUE(answer(
        [&] {
            folderScan.findChild<QPushButton*>(objectNames::folderScanWindow::chooseFolderButton)->click();
        },
        [&](QFileDialog& dialog) {
            startedIn = dialog.directory().absolutePath();
            EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
            typeAndEnter(dialog, QStringLiteral("../archive"));
        }));
    EXPECT_EQ(startedIn, letters);
    EXPECT_EQ(folderField->text(),
              QDir::toNativeSeparators(inDocuments(QStringLiteral("archive"))) + QDir::separator());

    ASSERT_TRUE(answer([&] { mainWindow.openDocument(); }, cancel));
    EXPECT_EQ(startedIn, inDocuments(QStringLiteral("archive")));
}

TEST_F(SystemDialogs, WithoutADocumentsFolderTheFirstDialogStartsInTheHomeFolder) {
    ASSERT_TRUE(QDir(documents()).removeRecursively());
    MainWindow mainWindow(nullptr, {home.path(), home.path()});
    QString startedIn;
    ASSERT_TRUE(answer([&] { mainWindow.openDocument(); },
                       [&](QFileDialog& dialog) {
                           startedIn = dialog.directory().absolutePath();
                           dialog.reject();
                       }));
    EXPECT_EQ(startedIn, home.path());
}

} // namespace
