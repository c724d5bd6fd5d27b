// The program's windows and the system dialogs it opens, as a user meets them: every
// text a user can read is Russian (the product's name, addresses, file names and the
// few Latin texts the windows are meant to show aside), the message boxes have their
// captions, icons and buttons, and each window's title reaches the window system as it is.
#include "TestSupport.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "gui/about/AboutWindow.h"
#include "gui/common/FileDialog.h"
#include "gui/common/MessageBox.h"
#include "gui/folderscan/FolderScanWindow.h"
#include "gui/intake/MainTextView.h"
#include "gui/internetscan/InternetScanWindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

using namespace ravelin;

// Texts in the failure messages as a user reads them.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Latin words a Russian window may show: the product's name, the Parts' own mixed texts
// ("Найденные Email адреса", the About window's captions, the save dialog's filter
// entries) and key names.
const QStringList kAllowedWords = {
    "Ravelin", "Email", "EmailSupport", "Home", "Page",  "ICQ", "Support", "OK",  "Txt", "html",
    "Files",   "files", "Text",         "Ctrl", "Shift", "Alt", "Del",     "Esc", "F1",
};

// The Latin words of `text` that are not allowed; addresses, paths and shortcuts left out.
QStringList englishWords(QString text) {
    static const QRegularExpression addresses(QStringLiteral(R"(\S+://\S*|\S+@\S+|\S*[/\\]\S*|\t.*$)"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z0-9]+"));
    text.remove(QLatin1Char('&')).remove(addresses);
    QStringList found;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        if (!kAllowedWords.contains(w))
            found << w;
    }
    return found;
}

// Every text a user can read in `root` and its visible children, with where it stands.
QStringList visibleTexts(QWidget* root) {
    QStringList texts{root->windowTitle()};
    auto add = [&](const QWidget* w, const QString& text) {
        if (!text.isEmpty())
            texts << QStringLiteral("%1 %2: %3").arg(w->metaObject()->className(), w->objectName(), text);
    };
    auto addActions = [&](const QWidget* w) {
        for (const QAction* action : w->actions()) {
            if (!action->isVisible() || action->isSeparator())
                continue;
            add(w, action->text());
            add(w, action->toolTip() != QString(action->text()).remove(QLatin1Char('&')) ? action->toolTip()
                                                                                         : QString());
            if (action->menu())
                for (const QAction* sub : action->menu()->actions())
                    if (sub->isVisible())
                        add(action->menu(), sub->text());
        }
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (w != root && !w->isVisibleTo(root))
            continue;
        add(w, w->toolTip());
        add(w, w->accessibleName());
        if (auto* label = qobject_cast<QLabel*>(w))
            add(w, label->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            add(w, button->text());
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            add(w, group->title());
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            add(w, edit->placeholderText());
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i)
                add(w, combo->itemText(i));
        else if (auto* header = qobject_cast<QHeaderView*>(w))
            for (int i = 0; i < header->count(); ++i)
                if (!header->isSectionHidden(i))
                    add(w, header->model()->headerData(i, header->orientation()).toString());
        if (qobject_cast<QMenuBar*>(w) || qobject_cast<QMenu*>(w) || qobject_cast<QAbstractButton*>(w))
            addActions(w);
    }
    return texts;
}

QStringList englishTexts(QWidget* root) {
    QStringList english;
    for (const QString& text : visibleTexts(root))
        if (!englishWords(text.section(QLatin1String(": "), 1)).isEmpty() ||
            (!text.contains(QLatin1String(": ")) && !englishWords(text).isEmpty()))
            english << text;
    return english;
}

// The visible controls of `window` a screen reader could not name. The main text's
// view is left out: what it tells a screen reader is its own business.
QStringList unnamedControls(QWidget* window, const QWidget* mainText = nullptr) {
    QStringList unnamed;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QAbstractItemView*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QProgressBar*>(w);
        // A list's header is part of the list, its sections named by their titles.
        if (!control || qobject_cast<QHeaderView*>(w) || !w->isVisibleTo(window) ||
            (mainText && mainText->isAncestorOf(w)))
            continue;
        const QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 %2").arg(w->metaObject()->className(), w->objectName());
    }
    return unnamed;
}

bool isOpen(QWidget* window) {
    return QApplication::activePopupWidget() == window || QApplication::activeModalWidget() == window;
}

// Presses Esc as the user does: on X11 through the window system, so that the key goes
// wherever the focus really is; elsewhere straight to the window.
void pressEsc(QWidget* window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        QTest::keyClick(window, Qt::Key_Escape);
        return;
    }
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    (void)QTest::qWaitFor([window] { return !isOpen(window); }, 3000); // the caller checks
}

// Runs `inspect` on the next window to open over the current one (a modal dialog, a
// message box or a popup menu), then presses Esc unless `inspect` closed it; Esc must
// close it.
void whenOpened(std::function<void(QWidget*)> inspect) {
    QWidget* const before = QApplication::activeModalWidget();
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, before, inspect] {
        QWidget* opened = QApplication::activePopupWidget();
        if (!opened && QApplication::activeModalWidget() != before)
            opened = QApplication::activeModalWidget();
        if (!opened)
            return;
        poll->stop();
        poll->deleteLater();
        QTest::qWait(50); // lets it lay itself out
        inspect(opened);
        if (!isOpen(opened))
            return;
        pressEsc(opened);
        if (isOpen(opened)) {
            ADD_FAILURE() << "Esc does not close " << opened->windowTitle().toStdString();
            opened->close();
        }
    });
    poll->start();
}

// The title the window system shows for `window`, when the tests run on one that can
// tell (X11, under the virtual display); nothing on the offscreen platform.
std::optional<QString> systemTitle(QWidget* window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("getwindowname"), QString::number(window->winId())});
    if (!xdotool.waitForFinished(10000) || xdotool.exitCode() != 0)
        return QStringLiteral("<xdotool failed>");
    return QString::fromUtf8(xdotool.readAllStandardOutput()).chopped(1);
}

class RussianInterface : public ::testing::Test {
protected:
    void SetUp() override {
        setUpApplication(programDir.path());
        MessageBox::setTestMode(false);
        FileDialog::setTestMode(false);
        mainWindow.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    }

    // Checks what a user meets in an opened window: its title, here and as the window
    // system shows it, and no English.
    void expectRussian(QWidget* window, const QString& title) {
        SCOPED_TRACE(title.toStdString());
        EXPECT_EQ(window->windowTitle(), title);
        if (const auto shown = systemTitle(window)) {
            EXPECT_EQ(*shown, title);
        }
        EXPECT_EQ(englishTexts(window), QStringList());
    }

    QTemporaryDir programDir;
    MainWindow mainWindow{nullptr, {programDir.path(), programDir.path()}};
    AboutWindow about{&mainWindow};
    InternetScanWindow internetScan{&mainWindow, {mainWindow.mainText(), mainWindow.remembered(), [this] {
                                                      mainWindow.runFromToolbar(&MainWindow::startScan);
                                                  }}};
    FolderScanWindow folderScan{&mainWindow, mainWindow.mainText(), mainWindow.collector()};
};

} // namespace

TEST_F(RussianInterface, QtsTranslationComesFromBesideTheProgramFirst) {
    const QString system = installQtTranslation(programDir.path());
    EXPECT_TRUE(system.endsWith(QLatin1String("/qtbase_ru.qm"))) << system.toStdString();
    const QString own = programDir.filePath(QStringLiteral("translations/qtbase_ru.qm"));
    ASSERT_TRUE(QDir().mkpath(programDir.filePath(QStringLiteral("translations"))));
    ASSERT_TRUE(QFile::copy(system, own));
    EXPECT_EQ(installQtTranslation(programDir.path()), own);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Да"));
}

TEST_F(RussianInterface, TheWindowsAndTheirMenus) {
    mainWindow.setWindows(&about, &internetScan, &folderScan);
    expectRussian(&mainWindow, QStringLiteral("Ravelin"));
    EXPECT_EQ(unnamedControls(&mainWindow, mainWindow.mainTextView), QStringList());
    // A toolbar button is called what its hint says.
    for (const QToolButton* button : mainWindow.toolbar->findChildren<QToolButton*>())
        EXPECT_EQ(button->accessibleName(), button->property("hint").toString())
            << button->objectName().toStdString();
    for (QMenu* menu : {mainWindow.fileMenu, mainWindow.scanMenu, mainWindow.helpMenu, mainWindow.listMenu})
        EXPECT_EQ(englishTexts(menu), QStringList()) << menu->objectName().toStdString();

    // Each opened as its command opens it; the About window also closes with Esc.
    const std::pair<std::function<void()>, QString> windows[] = {
        {[&] { mainWindow.aboutButton->click(); }, QStringLiteral("О программе")},
        {[&] { mainWindow.aboutItem->trigger(); }, QStringLiteral("О программе")},
        {[&] { mainWindow.internetScanItem->trigger(); }, QStringLiteral("Сканирование в интернете")},
        {[&] { mainWindow.folderScanItem->trigger(); }, QStringLiteral("Сканирование папки")},
    };
    for (const auto& [open, title] : windows) {
        bool seen = false;
        whenOpened([&](QWidget* window) {
            seen = true;
            expectRussian(window, title);
            EXPECT_EQ(unnamedControls(window), QStringList());
        });
        open();
        EXPECT_TRUE(seen) << title.toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr)
            << title.toStdString() << " stays open after Esc";
    }
}

TEST_F(RussianInterface, TheSystemDialogs) {
    // They start in the documents folder, here one with a folder in it.
    ravelin::test::HomeFolder home(programDir.path());
    ASSERT_TRUE(QDir(programDir.path()).mkpath(QStringLiteral("Documents/Письма")));
    const struct {
        std::function<void()> open;
        QString title;
        QStringList filters; // the entries the file-type box shows
    } dialogs[] = {
        {[&] { mainWindow.openDocument(); }, QStringLiteral("Открыть"), {QStringLiteral("Files")}},
        {[&] {
             mainWindow.mainText().setPlainText(QStringLiteral("ann@example.com"));
             mainWindow.startScan();
             mainWindow.saveAddresses();
         },
         QStringLiteral("Сохранить как"),
         {QStringLiteral("Txt files"), QStringLiteral("html files")}},
        {[&] { internetScan.openLinkList(); }, QStringLiteral("Открыть"), {QStringLiteral("Text Files")}},
        {[&] {
             QMetaObject::invokeMethod(
                 folderScan.findChild<QPushButton*>(objectNames::folderScanWindow::chooseFolderButton),
                 "click");
         },
         QStringLiteral("Выберите папку для сканирования..."),
         {}},
    };
    for (const auto& dialog : dialogs) {
        bool seen = false;
        whenOpened([&](QWidget* window) {
            seen = true;
            expectRussian(window, dialog.title);
            if (dialog.filters.isEmpty()) {
                // The folder browser lists folders only: each is called a folder in Russian.
                auto* view = window->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
                ASSERT_NE(view, nullptr);
                const QAbstractItemModel* model = view->model();
                const QModelIndex root = view->rootIndex();
                EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(root) > 0; }));
                for (int row = 0; row < model->rowCount(root); ++row)
                    EXPECT_EQ(model->index(row, 2, root).data().toString(), QStringLiteral("Папка"))
                        << model->index(row, 0, root).data().toString().toStdString();
                return;
            }
            auto* types = window->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            QStringList shown;
            for (int i = 0; i < types->count(); ++i)
                shown << types->itemText(i);
            EXPECT_EQ(shown, dialog.filters);
        });
        dialog.open();
        EXPECT_TRUE(seen) << dialog.title.toStdString();
    }
}

// Every kind of box through the program's seam: caption, icon, Russian buttons, and the
// answer the button gives.
TEST_F(RussianInterface, MessageBoxes) {
    const struct {
        std::function<bool()> show;
        QMessageBox::Icon icon;
        QStringList buttons;
        bool answer; // of the first button
    } boxes[] = {
        {[&] {
             MessageBox::warning(&mainWindow, QStringLiteral("Внимание!"));
             return false;
         },
         QMessageBox::Warning,
         {QStringLiteral("OK")},
         false},
        {[&] {
             MessageBox::information(&mainWindow, QStringLiteral("Успешно сохранено!"));
             return false;
         },
         QMessageBox::Information,
         {QStringLiteral("OK")},
         false},
        {[&] { return MessageBox::question(&mainWindow, QStringLiteral("Удалить?")); },
         QMessageBox::Question,
         {QStringLiteral("Да"), QStringLiteral("Нет")},
         true},
        {[&] {
             MessageBox::error(&mainWindow, QStringLiteral("Ошибка."));
             return false;
         },
         QMessageBox::Critical,
         {QStringLiteral("OK")},
         false},
    };
    for (const auto& box : boxes) {
        whenOpened([&](QWidget* window) {
            auto* shown = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(shown, nullptr);
            expectRussian(shown, QStringLiteral("Ravelin"));
            EXPECT_EQ(shown->icon(), box.icon);
            QStringList buttons;
            for (QAbstractButton* button : shown->buttons())
                buttons << button->text().remove(QLatin1Char('&'));
            buttons.sort(); // the style decides their order
            QStringList expected = box.buttons;
            expected.sort();
            EXPECT_EQ(buttons, expected);
            for (QAbstractButton* button : shown->buttons())
                if (button->text().remove(QLatin1Char('&')) == box.buttons.first())
                    button->click();
        });
        EXPECT_EQ(box.show(), box.answer);
    }
}

// The delete question as the window raises it, answered with "Да" and "Нет".
TEST_F(RussianInterface, TheDeleteQuestion) {
    mainWindow.mainText().setPlainText(QStringLiteral("ann@example.com bob@example.com"));
    mainWindow.startScan();
    const QRect row = mainWindow.addressList->visualRect(mainWindow.addressList->model()->index(0, 0));
    QTest::mouseClick(mainWindow.addressList->viewport(), Qt::LeftButton, {}, row.center());
    for (const QString& answer : {QStringLiteral("Нет"), QStringLiteral("Да")}) {
        whenOpened([&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr);
            expectRussian(box, QStringLiteral("Ravelin"));
            EXPECT_EQ(box->text(), QStringLiteral("Вы уверены, что хотите удалить выбранные Email адреса?"));
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            for (QAbstractButton* button : box->buttons())
                if (button->text().remove(QLatin1Char('&')) == answer)
                    button->click();
        });
        mainWindow.deleteButton->click();
    }
    EXPECT_EQ(mainWindow.collector().foundAddresses(), QStringList{QStringLiteral("bob@example.com")});
}

// The main text's context menu, for a rich-text document and for plain text.
TEST_F(RussianInterface, TheMainTextsContextMenu) {
    QTemporaryDir dir;
    const QString rtf = dir.filePath(QStringLiteral("letter.rtf"));
    const QString txt = dir.filePath(QStringLiteral("letter.txt"));
    ASSERT_TRUE(test::writeAll(rtf, "{\\rtf1\\ansi Write to ann@example.com.\\par}"));
    ASSERT_TRUE(test::writeAll(txt, "Write to ann@example.com."));
    for (const QString& document : {rtf, txt}) {
        mainWindow.loadDocuments({document});
        QAbstractScrollArea* view = nullptr;
        for (auto* area : mainWindow.mainTextView->findChildren<QAbstractScrollArea*>())
            if (area->isVisible())
                view = area;
        ASSERT_NE(view, nullptr);
        QStringList items;
        whenOpened([&](QWidget* menu) {
            EXPECT_EQ(englishTexts(menu), QStringList());
            for (const QAction* action : menu->actions())
                if (!action->isSeparator())
                    items << action->text();
        });
        const QPoint at = view->viewport()->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !items.isEmpty(); })) << document.toStdString();
    }
}

// A face the system lacks and would draw in a serif in its place (what Wine without its
// own fonts does with the interface face it names) gives way to a sans-serif one that is
// there, also in the lists, which the system's theme may give a face of their own; a face
// that is there, or a missing one drawn in a sans-serif, stays.
TEST(InterfaceFont, AMissingFaceDrawnInASerifGivesWayToASansSerifOne) {
    const QFont before = QApplication::font();
    const struct {
        const char* asked;
        const char* drawn; // empty: a sans-serif face of the system's
    } cases[] = {
        {"Times New Roman", ""},   // drawn in a serif (DejaVu Serif, Liberation Serif)
        {"A Face Nobody Has", ""}, // drawn in fontconfig's own fallback, a sans-serif
        {"DejaVu Sans Mono", "DejaVu Sans Mono"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        QApplication::setFont(QFont(QLatin1String(c.asked), 9));
        QApplication::setFont(QFont(QStringLiteral("Times New Roman"), 9), "QAbstractItemView");
        const QString drawn = sansSerifFallback();
        EXPECT_EQ(QFontInfo(QApplication::font()).family(), drawn);
        EXPECT_EQ(QFontInfo(QTableView().font()).family(), drawn);
        EXPECT_EQ(QApplication::font().styleHint(), QFont::SansSerif);
        if (*c.drawn)
            EXPECT_EQ(drawn.toStdString(), c.drawn);
        else
            EXPECT_TRUE(drawn.contains(QLatin1String("Sans")) && !drawn.contains(QLatin1String("Mono")))
                << drawn.toStdString();
    }
    QApplication::setFont(before);
}
