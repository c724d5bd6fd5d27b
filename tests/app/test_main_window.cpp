/*
 * Drives a real MainWindow with synthetic clicks, keys, drops and menu triggers, then checks its
 * layout, address list, status text, message boxes, opened URLs, exit codes and settings file. The
 * fixture puts message boxes and the file dialog into test mode and records shell and exit
 * requests, so a test can go on after a window has asked the process to end. A test first creates
 * the window through make() or shown(), then usually fills the list with scan(). Runs yield to the
 * event loop, so zero-delay timers let several tests act in the middle of one. Files live in a
 * temporary directory with separate program and user folders.
 */
#include "TestSupport.h"
#include "app/MainWindow.h"
#include "gui/common/FileDialog.h"
#include "gui/common/MessageBox.h"
#include "gui/common/Shell.h"
#include "gui/intake/MainTextView.h"
#include "ravelin/Product.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <vector>

using namespace ravelin;
using ravelin::test::readAll;
using ravelin::test::writeAll;

namespace {

// These texts are compared character by character, so the missing spaces after the punctuation are
// part of what is expected. Which one appears depends on the state: kEmptyList with no addresses,
// kPickOne with addresses but none clicked, kSure once one is clicked.
const QString kPickOne = QStringLiteral("Внимание!Выберите Email,которые вы хотите удалить!");
const QString kEmptyList = QStringLiteral("Внимание!Список Email пуст!");
const QString kSure = QStringLiteral("Вы уверены, что хотите удалить выбранные Email адреса?");

// A stand-in for a scan window: exec() runs the test's code while the window is modal.
class ModalStandIn : public QDialog {
public:
    using QDialog::QDialog;
    // Runs from inside the nested event loop of exec(). It may be left empty when a test needs
    // just the count in `opened`.
    std::function<void()> whileOpen;
    // Counts calls of exec(), so 0 shows that no scan window was opened, even for a moment.
    int opened = 0;
    int exec() override {
        ++opened;
        // Queued before QDialog::exec() blocks, so it fires once the nested loop is running and
        // the dialog is already modal. Calling whileOpen directly here would run it before the
        // window is blocked.
        QTimer::singleShot(0, this, [this] {
            if (whileOpen)
                whileOpen();
            // Ends the nested loop. Without it exec() would wait for a user and the test would
            // hang.
            reject();
        });
        return QDialog::exec();
    }
};

// Owns the window and everything a test observes from outside it. Window, recorders and files are
// set up afresh for each test, so counts such as `opened.size()` start at zero.
class MainWindowTest : public ::testing::Test {
protected:
    // Runs before any window exists, so even a box or exit request made during construction is
    // caught. Shown boxes are cleared because MessageBox keeps them in static state shared between
    // tests.
    void SetUp() override {
        MessageBox::setTestMode(true);
        MessageBox::clearShown();
        FileDialog::setTestMode(true);
        // The two recorders capture `this`, so they must not outlive the fixture; TearDown
        // replaces them with empty functions.
        Shell::setRecorder([this](const QUrl& url) { opened.push_back(url); });
        ProcessExit::setRecorder([this](int code) { exits.push_back(code); });
        // Just the program folder is created. The user folder stays absent so that a test can tell
        // whether the window made it.
        ASSERT_TRUE(QDir().mkpath(programFolder()));
    }
    // The window goes first, while the recorders and test modes still hold, so nothing its
    // destructor does can reach a real dialog, the shell or the process exit.
    void TearDown() override {
        mainWindow.reset();
        Shell::setRecorder({});
        ProcessExit::setRecorder({});
        MessageBox::setTestMode(false);
        FileDialog::setTestMode(false);
    }

    QString programFolder() const { return dir.filePath(QStringLiteral("program")); }
    QString userFolder() const { return dir.filePath(QStringLiteral("user")); }

    // Fills in each empty location separately, so a test can replace one folder and keep the
    // default for the other. A second call builds the new window before the old one is destroyed,
    // and references to the old one dangle afterwards.
    MainWindow& make(MainWindow::Locations locations = {}) {
        if (locations.programFolder.isEmpty())
            locations.programFolder = programFolder();
        if (locations.userConfigFolder.isEmpty())
            locations.userConfigFolder = userFolder();
        mainWindow = std::make_unique<MainWindow>(nullptr, locations);
        return *mainWindow;
    }
    // Reuses a window already made with special locations, or makes one with the defaults. Waiting
    // for activation matters because Qt hands window shortcuts to the active window; without it
    // the key tests would depend on timing.
    MainWindow& shown() {
        MainWindow& window = mainWindow ? *mainWindow : make();
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return window;
    }

    // `name` may include a subfolder, as "program/Help.chm" does to land in the folder made by
    // SetUp. Returns the full path, ready for loadDocuments() or a drop.
    QString file(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeAll(path, content));
        return path;
    }

    // Fills the list through a run over `text`.
    void scan(const QString& text) {
        // The window must exist already, since the pointer is used unchecked. The old text is
        // replaced first, then startScan() runs to its end before returning, so callers read the
        // results straight away.
        mainWindow->mainText().setPlainText(text);
        mainWindow->startScan();
    }

    // The point is in viewport coordinates, which is why click() and the double-click test send
    // their events to the viewport and not to the list itself.
    QPoint rowCentre(int row) const {
        return mainWindow->addressList->visualRect(mainWindow->addressList->model()->index(row, 0)).center();
    }
    void click(int row, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(mainWindow->addressList->viewport(), button, {}, rowCentre(row));
    }
    void moveOver(QWidget* widget, QPoint pos = {2, 2}) {
        // Sent straight to the widget without moving the real pointer, so even a hidden button can
        // be probed. sendEvent() is synchronous, so the status text is up to date when this
        // returns.
        QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    // Returns the boxes shown since SetUp, oldest first. Tests compare the whole sequence, so an
    // unexpected extra box fails them too.
    std::vector<QString> boxTexts() const {
        std::vector<QString> texts;
        for (const auto& box : MessageBox::shown())
            texts.push_back(box.text);
        return texts;
    }

    // Declared before the window, so the directory is removed after it.
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> mainWindow;
    std::vector<QUrl> opened;
    // Exit codes in the order requested. Two entries mean that the window asked twice, which is
    // possible here because the recorder lets the process live on.
    std::vector<int> exits;
};

TEST_F(MainWindowTest, StartsWithItsControlsInPlace) {
    MainWindow& window = shown();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Ravelin"));
    EXPECT_TRUE(window.startButton->isVisible());
    EXPECT_FALSE(window.stopButton->isVisible());
    EXPECT_TRUE(window.startItem->isVisible());
    EXPECT_FALSE(window.stopItem->isVisible());
    EXPECT_EQ(window.counterLabel->text(), QStringLiteral("Найдено адресов: 0"));
    EXPECT_EQ(window.statusText(), QString());
    EXPECT_EQ(window.addressList->model()->rowCount(), 0);
    EXPECT_EQ(window.addressList->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("Найденные Email адреса"));
    // The list is 1000 wide inside a pane of 207, so the pane cuts it off; the 199 column fits
    // within the visible part.
    EXPECT_EQ(window.addressList->columnWidth(0), 199);
    EXPECT_EQ(window.addressList->width(), 1000);
    EXPECT_EQ(window.listPane->width(), 207);
    EXPECT_EQ(window.centralWidget()->width(), 599);
    EXPECT_EQ(window.centralWidget()->height() + window.statusBar()->height(), 457);
    EXPECT_EQ(window.minimumSize(), window.size()); // never smaller than at start-up
    EXPECT_EQ(window.toolbar->height(), 41);
    EXPECT_EQ(window.counterBar->height(), 25);

    // Start and Stop share one place: Start covers 151 to 200 and Stop 152 to 200, both ending
    // where Delete begins at 201. Showing both at once would make them overlap.
    const struct {
        QToolButton* button;
        int left, width;
        const char* hint;
    } buttons[] = {
        {window.internetScanButton, 1, 48, "Сканирование в интернете..."},
        {window.openButton, 49, 48, "Открыть файл для сканирования..."},
        {window.saveButton, 97, 49, "Сохранить список Email..."},
        {window.startButton, 151, 50, "Начать сканирование..."},
        {window.stopButton, 152, 49, "Остановить сканирование..."},
        {window.deleteButton, 201, 49, "Удалить выделенные Email из списка..."},
        {window.helpButton, 257, 49, "Прочитать справку к программе..."},
        {window.aboutButton, 307, 49, "Информация о программе..."},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->x(), b.left) << b.hint;
        EXPECT_EQ(b.button->width(), b.width) << b.hint;
        EXPECT_EQ(b.button->height(), 39) << b.hint;
        // The hint as the status text while the mouse is over the button.
        moveOver(b.button);
        EXPECT_EQ(window.statusText(), QString::fromUtf8(b.hint));
    }

    // Menu items in order, with their shortcut shown.
    QStringList items;
    // Flattens the menu bar into one list, each title followed by its items and "-" for a
    // separator. One comparison then covers order, wording and grouping. The shortcut is part of
    // the item's text, after the tab.
    for (QAction* menu : window.menuBar()->actions()) {
        items << menu->text();
        for (QAction* item : menu->menu()->actions())
            items << (item->isSeparator() ? QStringLiteral("-") : item->text());
    }
    EXPECT_EQ(items, QStringList({"Файл", "Сканирование в интернете\tCtrl+F", "Сканирование папки\tCtrl+D",
                                  "Открыть\tCtrl+O", "Сохранить\tCtrl+S", "-", "Выйти\tCtrl+X",
                                  "Сканирование", "Начать\tCtrl+Q", "Остановить\tCtrl+W", "Справка",
                                  "Справка...\tF1", "Сайт", "Связаться с нами", "-", "О программе"}));
}

// UI automation finds the controls by their object names: every control carries its own.
TEST_F(MainWindowTest, EveryControlCarriesItsObjectName) {
    // The window is not shown, so the names have to be set during construction.
    MainWindow& window = make();
    namespace name = objectNames::mainWindow;
    // Held as QObject pointers so that widgets, menus and actions fit in the same table.
    const std::pair<const QObject*, const char*> controls[] = {
        {&window, name::window},
        {window.centralWidget(), name::background},
        {window.toolbar, name::toolbar},
        {window.internetScanButton, name::internetScanButton},
        {window.openButton, name::openButton},
        {window.saveButton, name::saveButton},
        {window.startButton, name::startButton},
        {window.stopButton, name::stopButton},
        {window.helpButton, name::helpButton},
        {window.aboutButton, name::aboutButton},
        {window.deleteButton, name::deleteButton},
        {window.scanGroupSeparator, name::scanGroupSeparator},
        {window.helpGroupSeparator, name::helpGroupSeparator},
        {window.workArea, name::workArea},
        {window.splitter, name::splitter},
        {window.listPane, name::listPane},
        {window.addressList, name::addressList},
        {window.textPane, name::textPane},
        {window.mainTextView, name::mainTextView},
        {window.counterBar, name::counterBar},
        {window.counterLabel, name::counterLabel},
        {window.statusBar(), name::statusBar},
        {window.fileMenu, name::fileMenu},
        {window.internetScanItem, name::internetScanItem},
        {window.folderScanItem, name::folderScanItem},
        {window.openItem, name::openItem},
        {window.saveItem, name::saveItem},
        {window.quitItem, name::quitItem},
        {window.scanMenu, name::scanMenu},
        {window.startItem, name::startItem},
        {window.stopItem, name::stopItem},
        {window.helpMenu, name::helpMenu},
        {window.helpItem, name::helpItem},
        {window.siteItem, name::siteItem},
        {window.contactItem, name::contactItem},
        {window.aboutItem, name::aboutItem},
        {window.listMenu, name::listMenu},
        {window.deleteItem, name::deleteItem},
    };
    for (const auto& [control, objectName] : controls) {
        // An assertion and not an expectation, because the next line dereferences the pointer.
        ASSERT_NE(control, nullptr) << objectName;
        EXPECT_EQ(control->objectName(), QLatin1String(objectName));
    }
}

TEST_F(MainWindowTest, StatusTextFollowsTheMouseAndToolbarClicks) {
    MainWindow& window = shown();
    // `empties` tells whether a mouse move over the widget clears the status text. The panels and
    // the list do; the label, the separators and the main text leave it alone.
    const struct {
        QWidget* widget;
        bool empties;
    } places[] = {
        {window.toolbar, true},
        {window.counterBar, true},
        {window.workArea, true},
        {window.addressList->viewport(), true},
        {window.addressList->horizontalHeader()->viewport(), true},
        {window.counterLabel, false},
        {window.scanGroupSeparator, false},
        {window.helpGroupSeparator, false},
        {window.mainTextView, false},
    };
    for (const auto& place : places) {
        // Set again for each place, since the previous one may have emptied it and a later "hint"
        // expectation would then fail for the wrong reason.
        window.setStatusText(QStringLiteral("hint"));
        // Panels are probed at a point no child covers.
        const QPoint pos = place.widget == window.toolbar      ? QPoint(500, 20)
                           : place.widget == window.counterBar ? QPoint(window.counterBar->width() - 5, 12)
                                                               : QPoint(0, 0);
        moveOver(place.widget, pos);
        EXPECT_EQ(window.statusText(), place.empties ? QString() : QStringLiteral("hint"))
            << place.widget->objectName().toStdString();
    }

    // Start with an empty main text: the toolbar button only empties the status text,
    // the menu item and its shortcut change nothing at all.
    window.setStatusText(QStringLiteral("hint"));
    window.startItem->trigger();
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(window.statusText(), QStringLiteral("hint"));
    QTest::mouseClick(window.startButton, Qt::LeftButton);
    EXPECT_EQ(window.statusText(), QString());
    EXPECT_EQ(window.counterLabel->text(), QStringLiteral("Найдено адресов: 0"));
    // An empty text is not treated as a run without results: the "not found" box, shown for a text
    // that holds no address, does not appear here.
    EXPECT_TRUE(MessageBox::shown().empty());
}

TEST_F(MainWindowTest, StopStandsInStartsPlaceUntilTheFirstAddressIsListed) {
    MainWindow& window = shown();
    window.mainText().setPlainText(QStringLiteral("a@example.com b@example.com A@EXAMPLE.COM c@example.com"));
    // One sample of the toolbar and menu, taken while the run yields.
    struct Seen {
        bool stopShown, startShown, stopItemShown, startItemShown;
        QWidget* atStartsPlace; // the button a click where Start was would reach
    };
    std::vector<Seen> seen;
    // Taken before the click, while Start is in place. The centre is at x = 175, which also lies
    // inside Stop's 152 to 200, so a second click at the same point would hit Stop.
    const QPoint startsPlace = window.startButton->geometry().center();
    // Every yield of the run handles this timer's events; it samples the toolbar.
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        seen.push_back({window.stopButton->isVisible(), window.startButton->isVisible(),
                        window.stopItem->isVisible(), window.startItem->isVisible(),
                        window.toolbar->childAt(startsPlace)});
    });
    // A zero interval fires whenever the event loop gets a turn. The click below does not return
    // until the run is over, so these samples come from the run's own yields.
    sampler.start(0);
    QTest::mouseClick(window.startButton, Qt::LeftButton);
    // Stopped before any further event handling, otherwise samples from after the run, with Start
    // back in place, would fail the loop below.
    sampler.stop();

    // With no samples the loop would check nothing and the test would pass without proving
    // anything.
    ASSERT_FALSE(seen.empty());
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.stopShown && s.stopItemShown);
        EXPECT_FALSE(s.startShown || s.startItemShown);
        EXPECT_EQ(s.atStartsPlace, window.stopButton);
    }
    EXPECT_EQ(window.toolbar->childAt(startsPlace), window.startButton);
    EXPECT_TRUE(window.startButton->isVisible());
    EXPECT_FALSE(window.stopButton->isVisible());
    // Checked after the click has returned, so the swap back to Start and the filled list are both
    // part of the finished run.
    EXPECT_EQ(window.addressList->model()->rowCount(), 3);
    EXPECT_EQ(window.counterLabel->text(), QStringLiteral("Найдено адресов: 3"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Найдено адресов:"));
}

TEST_F(MainWindowTest, ShortcutsWorkWhileTheirItemIsHidden) {
    MainWindow& window = shown();
    // Ctrl+W during a run, with "Остановить" shown; Ctrl+Q at the same moment, with
    // "Начать" hidden, reaches the run, which ignores a second start.
    window.mainText().setPlainText(QStringLiteral("a@example.com b@example.com c@example.com"));
    // Proves that the timer's code ran during the run. If startScan() never yielded, the
    // expectations inside would be skipped silently.
    bool checked = false;
    // Queued before startScan(), so it fires at a yield of the run, when a second start and a stop
    // can be tried from inside it.
    QTimer::singleShot(0, &window, [&] {
        EXPECT_FALSE(window.startItem->isVisible());
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
        // Ctrl+W takes effect at once: the run counts as ended and the Start button is back before
        // startScan() has returned to the test.
        EXPECT_FALSE(window.collector().isScanning());
        EXPECT_TRUE(window.startButton->isVisible());
        checked = true;
    });
    window.startScan();
    ASSERT_TRUE(checked);
    // Stopping does not discard what was found: all three addresses remain.
    EXPECT_EQ(window.collector().foundAddresses().size(), 3);

    // With the focus in the main text or the list, the keys still reach the window.
    for (QWidget* focus :
         {static_cast<QWidget*>(window.mainTextView), static_cast<QWidget*>(window.addressList)}) {
        // Each turn gets an address of its own, made from the object name. With a shared text the
        // second turn would pass on the result of the first.
        const QString address = focus->objectName() + QStringLiteral("@example.com");
        window.mainText().setPlainText(address);
        // Keys must go to the widget that really takes the focus. That is the focus proxy or, when
        // there are visible focusable children, the last of them found.
        QWidget* target = focus->focusProxy() ? focus->focusProxy() : focus;
        for (QWidget* child : focus->findChildren<QWidget*>())
            if (child->isVisible() && child->focusPolicy() != Qt::NoFocus)
                target = child;
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_EQ(window.collector().foundAddresses(), QStringList{address})
            << target->metaObject()->className();
    }

    // "Начать" hidden outside a run: Ctrl+Q still starts one.
    window.setScanningIndicators(true);
    window.mainText().setPlainText(QStringLiteral("only@example.com"));
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(window.collector().foundAddresses(), QStringList{QStringLiteral("only@example.com")});
}

TEST_F(MainWindowTest, ShortcutsDoNothingBehindAModalScanWindow) {
    MainWindow& window = shown();
    // Has the window as parent but lives on the stack. It is destroyed at the end of the test
    // body, before TearDown deletes the window, so the window does not delete it a second time.
    ModalStandIn scan(&window);
    window.setWindows(nullptr, &scan, &scan);
    window.mainText().setPlainText(QStringLiteral("a@example.com"));
    // Each key would leave its own trace if it got through: Q would raise the counter to 1, D and
    // F would raise `opened` above 1, and X would record an exit.
    scan.whileOpen = [&] {
        for (auto key : {Qt::Key_Q, Qt::Key_D, Qt::Key_F, Qt::Key_X})
            QTest::keyClick(&window, key, Qt::ControlModifier);
    };
    QTest::keyClick(&window, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(scan.opened, 1);
    EXPECT_EQ(window.counterLabel->text(), QStringLiteral("Найдено адресов: 0"));
    EXPECT_TRUE(exits.empty());
}

TEST_F(MainWindowTest, ScanWindowsDoNotOpenWhileARunYields) {
    MainWindow& window = shown();
    ModalStandIn scan(&window);
    window.setWindows(nullptr, &scan, &scan);
    window.mainText().setPlainText(QStringLiteral("a@example.com b@example.com"));
    // Tries both ways in, a direct call and a button click, because refusing on one path alone
    // would leave the other open during a run.
    QTimer::singleShot(0, &window, [&] {
        window.openFolderScan();
        window.internetScanButton->click();
    });
    window.startScan();
    EXPECT_EQ(scan.opened, 0);
    window.openInternetScan();
    EXPECT_EQ(scan.opened, 1);
}

TEST_F(MainWindowTest, AddressesNotFoundEmptyTheMainText) {
    MainWindow& window = shown();
    scan(QStringLiteral("no addresses here"));
    EXPECT_EQ(boxTexts(), std::vector<QString>{QStringLiteral("Адреса Email не найдены!")});
    // A run without results also clears its source text, so a second start would find the text
    // empty.
    EXPECT_TRUE(window.mainText().isEmpty());
    EXPECT_EQ(window.counterLabel->text(), QStringLiteral("Найдено адресов: 0"));
}

TEST_F(MainWindowTest, DeletingAsksAndRemovesTheSelectedRow) {
    MainWindow& window = shown();
    // Clicked while the list is still empty, which gives the first of the three boxes compared
    // below.
    window.deleteButton->click();
    scan(QStringLiteral("a@example.com b@example.com c@example.com"));
    // Delete with addresses but none clicked yet.
    QTest::keyClick(window.addressList, Qt::Key_Delete);
    click(1);
    EXPECT_EQ(window.collector().clickedAddress(), QStringLiteral("b@example.com"));
    // The answer has to be set before the click, because the question is asked and answered within
    // it.
    MessageBox::setNextAnswer(MessageBox::Answer::No);
    window.deleteButton->click();
    // One box for each attempt: empty list, nothing clicked, then the question answered with No,
    // which leaves all 3 rows.
    EXPECT_EQ(boxTexts(), (std::vector<QString>{kEmptyList, kPickOne, kSure}));
    EXPECT_EQ(window.addressList->model()->rowCount(), 3);

    MessageBox::setNextAnswer(MessageBox::Answer::Yes);
    // Goes through the menu item this time, so button and item are both shown to lead to the same
    // deletion.
    window.deleteItem->trigger();
    EXPECT_EQ(window.collector().foundAddresses(), QStringList({"a@example.com", "c@example.com"}));
    EXPECT_EQ(window.addressList->model()->rowCount(), 2);
    EXPECT_EQ(window.counterLabel->text(), QStringLiteral("Найдено адресов: 2"));
    // The row went with its selection: a second Yes deletes nothing.
    MessageBox::setNextAnswer(MessageBox::Answer::Yes);
    window.deleteButton->click();
    EXPECT_EQ(window.addressList->model()->rowCount(), 2);
}

TEST_F(MainWindowTest, TheDeleteKeyDeletesWhateverModifierIsHeld) {
    MainWindow& window = shown();
    scan(QStringLiteral("a@x.com b@x.com c@x.com d@x.com e@x.com f@x.com"));
    // Each turn deletes row 0, so the count goes 6, 5, 4, 3, 2. a, b, c and d are gone after the
    // loop, leaving e and f.
    int rows = 6;
    for (auto modifiers : {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
        click(0);
        MessageBox::setNextAnswer(MessageBox::Answer::Yes);
        QTest::keyClick(window.addressList, Qt::Key_Delete, modifiers);
        EXPECT_EQ(window.addressList->model()->rowCount(), --rows) << modifiers;
    }
    // Other keys keep their list behaviour: Down moves the selection, without a click.
    click(0);
    QTest::keyClick(window.addressList, Qt::Key_Down);
    // Selection and clicked address part ways here: Down moves the selection to row 1, which is f,
    // while the clicked address stays e from the last mouse click.
    EXPECT_EQ(window.collector().selectedRow(), std::optional<qsizetype>(1));
    EXPECT_EQ(window.collector().clickedAddress(), QStringLiteral("e@x.com"));
}

TEST_F(MainWindowTest, RightClickSelectsAndOpensTheMenuWithoutTheClickedAddress) {
    MainWindow& window = shown();
    scan(QStringLiteral("a@example.com b@example.com"));
    // A right press selects the row but does not record a clicked address, the two states the next
    // lines tell apart.
    click(1, Qt::RightButton);
    EXPECT_EQ(window.collector().selectedRow(), std::optional<qsizetype>(1));
    EXPECT_TRUE(window.collector().clickedAddress().isEmpty());
    // The context menu event the system sends for a right click.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, rowCentre(1),
                                window.addressList->viewport()->mapToGlobal(rowCentre(1)));
    QApplication::sendEvent(window.addressList->viewport(), &menuEvent);
    EXPECT_TRUE(window.listMenu->isVisible());
    window.listMenu->hide();
    window.deleteItem->trigger();
    // Deletion goes by the clicked address, not by the selection: row 1 is selected, yet the user
    // is asked to pick one.
    EXPECT_EQ(boxTexts(), std::vector<QString>{kPickOne});
}

TEST_F(MainWindowTest, DoubleClickMailsTheSelectedAddressOnly) {
    MainWindow& window = shown();
    scan(QStringLiteral("a@example.com b@example.com"));
    // The press and release of the first click come before the double click.
    click(1);
    QTest::mouseDClick(window.addressList->viewport(), Qt::LeftButton, {}, rowCentre(1));
    // Exactly one URL: the single click before it must not open anything. The assertion also
    // guards the index on the next line.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("mailto:b@example.com")));

    // Below the last row: the press leaves nothing selected, so nothing opens.
    const QPoint empty(20, window.addressList->viewport()->height() - 5);
    QTest::mouseClick(window.addressList->viewport(), Qt::LeftButton, {}, empty);
    QTest::mouseDClick(window.addressList->viewport(), Qt::LeftButton, {}, empty);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_FALSE(window.collector().selectedRow().has_value());
}

TEST_F(MainWindowTest, TheLeftPaneNeverGetsNarrowerThan207) {
    MainWindow& window = shown();
    // Asks for 50, far below the limit, so the splitter itself has to hold the pane at 207.
    window.splitter->setSizes({50, 700});
    EXPECT_GE(window.splitter->sizes().at(0), 207);
    window.resize(window.minimumSize());
    // Resizing posts layout events; they must be handled before the widths are read.
    QApplication::processEvents();
    EXPECT_GE(window.listPane->width(), 207);
    window.splitter->setSizes({400, 100});
    QApplication::processEvents();
    // Widening the pane to about 400 does not stretch the list, which keeps its 1000 and follows
    // just the pane's height.
    EXPECT_EQ(window.addressList->width(), 1000);
    EXPECT_EQ(window.addressList->height(), window.listPane->height());
}

TEST_F(MainWindowTest, OpenLoadsTheChosenFileAndSwallowsErrors) {
    MainWindow& window = shown();
    // The link's visible text is just "x", so finding "mailto:" in the main text shows that the
    // markup is loaded as it is and not rendered.
    const QString page = file(QStringLiteral("list.xhtml"), "<a href=\"mailto:x@example.com\">x</a>");
    FileDialog::setNextFileName(page);
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    // "*html" has no dot, so the pattern also matches "list.xhtml", the file chosen here.
    EXPECT_EQ(FileDialog::lastOffered().filters, QStringLiteral("Files (*.txt *.rtf *.htm *html *.xml)"));
    EXPECT_TRUE(window.mainText().plainText().contains(QStringLiteral("mailto:x@example.com")));

    FileDialog::setNextCancel();
    window.openButton->click();
    // This file was never created. Like the cancelled dialog before it, it must leave the earlier
    // text in place and show no box, whereas a failed drop does report an error.
    FileDialog::setNextFileName(dir.filePath(QStringLiteral("gone.txt")));
    window.openDocument();
    EXPECT_TRUE(window.mainText().plainText().contains(QStringLiteral("mailto:x@example.com")));
    EXPECT_TRUE(MessageBox::shown().empty());
    EXPECT_TRUE(window.collector().foundAddresses().isEmpty()); // loading never starts a run
}

TEST_F(MainWindowTest, DroppedFilesLoadInOrderUntilOneCannotBeRead) {
    MainWindow& window = shown();
    // Sends the enter and the drop straight to the window. The enter must be accepted for every
    // set of paths, even when none of the files can be loaded, because filtering happens at the
    // drop.
    auto drop = [&](const QStringList& paths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(300, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &dropped);
    };
    // The upper-case extension checks that the type is recognised regardless of case.
    const QString notes = file(QStringLiteral("notes.TXT"), "notes text");
    const QString photo = file(QStringLiteral("photo.jpg"), "jpeg bytes");
    const QString page = file(QStringLiteral("b.html"), "html page");
    const QString noExtension = file(QStringLiteral("README"), "no extension");

    drop({notes});
    EXPECT_EQ(window.mainText().plainText(), QStringLiteral("notes text"));
    // Neither file has a recognised extension, so both are skipped without a box and the earlier
    // text stays.
    drop({photo, noExtension});
    EXPECT_EQ(window.mainText().plainText(), QStringLiteral("notes text"));
    // Each loaded file replaces the text, so the last loadable one wins, and an unsupported file
    // in the middle does not stop the rest.
    drop({page, photo, notes});
    EXPECT_EQ(window.mainText().plainText(), QStringLiteral("notes text"));
    // The same two files in the opposite order give the other result, so drop order decides and
    // not the names.
    drop({notes, page});
    EXPECT_EQ(window.mainText().plainText(), QStringLiteral("html page"));
    EXPECT_TRUE(MessageBox::shown().empty());

    // An unreadable file reaches the error report; the files after it are not loaded.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("folder.txt"))));
    // notes is loaded, removed.rtf fails, and page is never reached, so the text stays "notes
    // text".
    drop({notes, dir.filePath(QStringLiteral("removed.rtf")), page});
    EXPECT_EQ(window.mainText().plainText(), QStringLiteral("notes text"));
    // The folder's name ends in ".txt", so it passes the extension check and fails at the reading
    // step, with a message of its own.
    drop({dir.filePath(QStringLiteral("folder.txt")), page});
    // Two drops failed, each with one box; the skipped files add none.
    ASSERT_EQ(MessageBox::shown().size(), 2u);
    for (const auto& box : MessageBox::shown())
        EXPECT_EQ(box.kind, MessageBox::Kind::Error);
    EXPECT_EQ(MessageBox::shown()[0].text,
              "Не удалось прочитать файл «" + dir.filePath("removed.rtf") + "»: нет такого файла или папки.");
    EXPECT_EQ(MessageBox::shown()[1].text,
              "Не удалось прочитать файл «" + dir.filePath("folder.txt") + "»: это папка.");
    EXPECT_EQ(window.mainText().plainText(), QStringLiteral("notes text"));
    EXPECT_TRUE(window.collector().foundAddresses().isEmpty());
}

// A new document lets go of the last run's copy of the old one: only the test's own
// reference to the old text is left.
TEST_F(MainWindowTest, ANewDocumentReleasesTheLastRunsText) {
    MainWindow& window = make();
    window.loadDocuments({file(QStringLiteral("first.txt"), "ann@example.com")});
    window.startScan();
    ASSERT_EQ(window.collector().foundAddresses(), QStringList{QStringLiteral("ann@example.com")});
    const QString old = window.mainText().plainText();
    window.loadDocuments({file(QStringLiteral("second.txt"), "bob@example.com")});
    // isDetached() is true when no other QString shares the buffer, so neither the main text nor
    // the finished run still holds the old document.
    EXPECT_TRUE(old.isDetached());
    // Loading replaces the text but not the results: the list still shows the last run's address
    // until another run is started.
    EXPECT_EQ(window.collector().foundAddresses(), QStringList{QStringLiteral("ann@example.com")});
}

// The system hands a drop to the innermost widget under the mouse that takes drops; the
// read-only main text would take and refuse it, so only the window itself takes them.
TEST_F(MainWindowTest, DropsAnywhereOnTheWindowReachIt) {
    MainWindow& window = shown();
    EXPECT_TRUE(window.acceptDrops());
    // Searches the whole widget tree, so inner viewports are covered as well as the panes.
    for (const QWidget* child : window.findChildren<QWidget*>())
        EXPECT_FALSE(child->acceptDrops()) << child->metaObject()->className();
}

TEST_F(MainWindowTest, HelpSiteAndSupportGoThroughTheShell) {
    MainWindow& window = shown();
    // No help file exists yet, so F1 and the button each show the box and nothing is opened.
    QTest::keyClick(&window, Qt::Key_F1);
    window.helpButton->click();
    EXPECT_EQ(boxTexts(), (std::vector<QString>{QStringLiteral("Не найден файл помощи!"),
                                                QStringLiteral("Не найден файл помощи!")}));
    EXPECT_TRUE(opened.empty());

    // Created after the window was shown, so the click below succeeds only if the file is looked
    // for at each request and not once at start-up.
    const QString help = file(QStringLiteral("program/Help.chm"), "ITSF");
    window.helpButton->click();
    window.siteItem->trigger();
    window.contactItem->trigger();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(help));
    EXPECT_EQ(opened[1], QUrl(QString::fromUtf8(product::kSite)));
    EXPECT_EQ(opened[2], QUrl(QStringLiteral("mailto:") + QString::fromUtf8(product::kSupportEmail) +
                              QStringLiteral("?Subject=Ravelin")));
}

// Settings: read at start-up, written by the close box only.
class MainWindowSettings : public MainWindowTest {
protected:
    QString settings() const { return programFolder() + QStringLiteral("/settings.ini"); }
};

TEST_F(MainWindowSettings, FirstStartWithoutAFileThenCloseCreatesIt) {
    MainWindow& window = shown();
    EXPECT_TRUE(window.remembered().scanAddress.isEmpty() && window.remembered().site.isEmpty() &&
                window.remembered().scanMode.isEmpty());
    // remembered() gives access to the window's own values, so a change made here is what the
    // close writes out.
    window.remembered().scanAddress = QStringLiteral("http://last.example");
    window.remembered().scanMode = QStringLiteral("1");
    window.close();
    EXPECT_EQ(exits, std::vector<int>{0});
    // A newly created file gets CRLF line ends and all three keys, including the empty "Site".
    EXPECT_EQ(readAll(settings()),
              QByteArray("[Options]\r\nAdres=http://last.example\r\nSite=\r\nCheck=1\r\n"));
    // The program folder is writable, so the user folder is not needed and must not appear.
    EXPECT_FALSE(QDir(userFolder()).exists());
}

TEST_F(MainWindowSettings, ExitKeepsTheFileAndTheCloseBoxWritesIt) {
    ASSERT_TRUE(writeAll(settings(), "[Options]\nAdres=http://a.example\nCheck=1\n"));
    MainWindow& window = shown();
    EXPECT_EQ(window.remembered().scanMode, QStringLiteral("1"));
    EXPECT_EQ(window.remembered().scanAddress, QStringLiteral("http://a.example"));
    window.remembered().scanMode = QStringLiteral("3");
    // Ctrl+X asks to exit with code 0 but does not save: the 3 set above is missing from the file.
    QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(readAll(settings()), QByteArray("[Options]\nAdres=http://a.example\nCheck=1\n"));

    // Possible because the recorded exit did not end the process. Closing asks for a second exit
    // and this time saves the change.
    window.close();
    EXPECT_EQ(exits, (std::vector<int>{0, 0}));
    // Only "Adres" and "Check" were there: "Site" comes back empty.
    EXPECT_EQ(readAll(settings()), QByteArray("[Options]\nAdres=http://a.example\nCheck=3\nSite=\n"));
}

TEST_F(MainWindowSettings, AReadOnlyProgramFolderKeepsTheFileInTheUserFolder) {
    // The superuser may write anywhere on disk, so the read-only folder is one of the
    // kernel's, where nobody can create a file.
    const QString own = userFolder() + QStringLiteral("/settings.ini");
    MainWindow& window = make({QStringLiteral("/proc"), userFolder()});
    // Already decided at start-up, before anything has been saved.
    EXPECT_EQ(window.settingsPath(), own);
    window.remembered().scanAddress = QStringLiteral("http://b.example");
    // The user folder does not exist yet, so saving has to create it along with the file.
    window.close();
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(readAll(own).contains("Adres=http://b.example"));

    // The next start reads it back.
    MainWindow& again = make({QStringLiteral("/proc"), userFolder()});
    // The second make() destroyed the first window, so `window` must not be used from here on.
    EXPECT_EQ(again.remembered().scanAddress, QStringLiteral("http://b.example"));
}

TEST_F(MainWindowSettings, AReadOnlyFileBesideTheProgramIsReadAndLeftAsItIs) {
    const QByteArray fixed = "[Options]\nAdres=http://fixed.example\nCheck=3\n";
    ASSERT_TRUE(writeAll(settings(), fixed));
    ASSERT_TRUE(QFile::setPermissions(settings(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    ASSERT_TRUE(QDir().mkpath(userFolder()));
    // Holds a different address from the program's file, so the value read at start-up shows which
    // of the two was used.
    ASSERT_TRUE(
        writeAll(userFolder() + QStringLiteral("/settings.ini"), "[Options]\nAdres=http://user.example\n"));

    MainWindow& window = shown();
    // A file that can be read beside the program takes precedence, even though it cannot be
    // written.
    EXPECT_EQ(window.settingsPath(), settings());
    EXPECT_EQ(window.remembered().scanAddress, QStringLiteral("http://fixed.example"));
    EXPECT_EQ(window.remembered().scanMode, QStringLiteral("3"));
    window.remembered().scanMode = QStringLiteral("1");
    window.close();
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(MessageBox::shown().empty());
    // Reading and writing part here: the program's file keeps its bytes, while the changed value
    // goes to the user's file, which had no "Check" line before.
    EXPECT_EQ(readAll(settings()), fixed);
    EXPECT_TRUE(readAll(userFolder() + QStringLiteral("/settings.ini")).contains("Check=1"));
}

// Whether the program folder can be written is not found out by writing into it at start:
// the folder is not touched before the close.
TEST_F(MainWindowSettings, StartUpCreatesNothingInTheProgramFolder) {
    // Creating or removing an entry sets a folder's modification time to the present. Starting
    // from an old time makes even a file that was created and deleted at once detectable, which
    // the emptiness check alone would miss.
    const timespec longAgo{946684800, 0}; // 2000-01-01
    const timespec times[2] = {longAgo, longAgo};
    const QByteArray folder = QFile::encodeName(programFolder());
    ASSERT_EQ(utimensat(AT_FDCWD, folder.constData(), times, 0), 0);
    // The window is built but not closed, since closing is when the settings are written.
    make();
    struct stat after {};
    ASSERT_EQ(stat(folder.constData(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, longAgo.tv_sec) << "a file was created and removed in the folder";
    EXPECT_TRUE(QDir(programFolder()).isEmpty());
}

TEST_F(MainWindowSettings, AFailedWriteIsReportedAndTheWindowStaysOpen) {
    // Neither folder can take the file: /proc refuses new entries, so /proc/ravelin cannot be
    // created either.
    MainWindow& window = make({QStringLiteral("/proc"), QStringLiteral("/proc/ravelin")});
    window.show();
    window.close();
    // The failed save cancels the close: no exit is requested and the window stays visible, so the
    // remembered values are not lost.
    EXPECT_TRUE(exits.empty());
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(MessageBox::shown().size(), 1u);
    EXPECT_EQ(MessageBox::shown()[0].kind, MessageBox::Kind::Error);
    EXPECT_EQ(MessageBox::shown()[0].text, QStringLiteral("Unable to write to /proc/ravelin/settings.ini."));
}

} // namespace
