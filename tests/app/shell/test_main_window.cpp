/*
 * Drives the main window through clicks, keys, drops and closes, then checks its controls, address
 * list, status text, opened links, exit codes and settings file. The fixture puts message boxes
 * and file dialogs in test mode and sets recorders on Shell and ProcessExit, so a test can read
 * back what the window asked for. make() and shown() build the window, by default on folders
 * inside a temporary one, and scan() runs a search over a given text. Tests that act in the middle
 * of a run queue a zero timer first, which fires when the run lets events through.
 */
#include "FileDialog.h"
#include "MainTextView.h"
#include "MainWindow.h"
#include "MessageBox.h"
#include "Shell.h"
#include "TestSupport.h"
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

// The three answers of the delete command: nothing is picked, the list is empty, and the question
// before rows are removed.
const QString kPickOne = QStringLiteral("Внимание!Выберите Email,которые вы хотите удалить!");
const QString kEmptyList = QStringLiteral("Внимание!Список Email пуст!");
const QString kSure = QStringLiteral("Вы уверены, что хотите удалить выбранные Email адреса?");

// A stand-in for a scan window: exec() runs the test's code while the window is modal.
class ModalStandIn : public QDialog {
public:
    using QDialog::QDialog;
    std::function<void()> whileOpen;
    int opened = 0;
    int exec() override {
        ++opened;
        // The timer can fire only when QDialog::exec() below has started its loop, so whileOpen
        // runs with the window modal. reject() then ends that loop; without it the test would
        // hang.
        QTimer::singleShot(0, this, [this] {
            if (whileOpen)
                whileOpen();
            reject();
        });
        return QDialog::exec();
    }
};

// Shared set-up for the window tests. The recorders capture this object, and TearDown takes them
// away again before it is destroyed.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        MessageBox::setTestMode(true);
        MessageBox::clearShown();
        FileDialog::setTestMode(true);
        Shell::setRecorder([this](const QUrl& url) { opened.push_back(url); });
        ProcessExit::setRecorder([this](int code) { exits.push_back(code); });
        // Only the program folder is made. The user folder is left out on purpose for the settings
        // tests, one of which checks that the window did not create it.
        ASSERT_TRUE(QDir().mkpath(programFolder()));
    }
    void TearDown() override {
        // The window goes first, while the recorders and test modes still stand, so whatever its
        // destruction sets off stays inside the test.
        form.reset();
        Shell::setRecorder({});
        ProcessExit::setRecorder({});
        MessageBox::setTestMode(false);
        FileDialog::setTestMode(false);
    }

    QString programFolder() const { return dir.filePath(QStringLiteral("program")); }
    QString userFolder() const { return dir.filePath(QStringLiteral("user")); }

    // Folders left empty in locations get the temporary ones; a test that needs another place,
    // such as /proc, passes it and keeps it.
    TForm1& make(TForm1::Locations locations = {}) {
        if (locations.programFolder.isEmpty())
            locations.programFolder = programFolder();
        if (locations.userConfigFolder.isEmpty())
            locations.userConfigFolder = userFolder();
        // A second call builds the new window before the old one is deleted by the assignment.
        // References returned by earlier calls are dangling from then on.
        form = std::make_unique<TForm1>(nullptr, locations);
        return *form;
    }
    TForm1& shown() {
        // Uses the window a test has already made, or makes one. It is activated as well as shown,
        // because shortcuts are delivered to the active window.
        TForm1& f = form ? *form : make();
        f.show();
        QApplication::setActiveWindow(&f);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        return f;
    }

    QString file(const QString& name, const QByteArray& content) {
        // name may contain a folder, but one that exists already: "program/Help.chm" works because
        // SetUp made "program".
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeAll(path, content));
        return path;
    }

    // Fills the list through a run over `text`.
    void scan(const QString& text) {
        // The window must exist by now: form is used without a check, so make() or shown() comes
        // first.
        form->mainText().setPlainText(text);
        // The whole run takes place inside this call, with events handled on the way, so the list
        // can be checked as soon as it returns.
        form->N8Click();
    }

    QPoint rowCentre(int row) const {
        // visualRect answers in viewport coordinates, which is why the mouse events go to the
        // viewport and not to ListView1 itself.
        return form->ListView1->visualRect(form->ListView1->model()->index(row, 0)).center();
    }
    void click(int row, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(form->ListView1->viewport(), button, {}, rowCentre(row));
    }
    void moveOver(QWidget* widget, QPoint pos = {2, 2}) {
        QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // Sent straight to the widget, so neither the real pointer's position nor the widget's
        // visibility matters.
        QApplication::sendEvent(widget, &move);
    }
    // The texts of the boxes shown since SetUp, in the order they appeared; comparing the whole
    // list also catches a box too many.
    std::vector<QString> boxTexts() const {
        std::vector<QString> texts;
        for (const auto& box : MessageBox::shown())
            texts.push_back(box.text);
        return texts;
    }

    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
    std::vector<QUrl> opened;
    std::vector<int> exits;
};

TEST_F(MainWindow, StartsWithItsControlsInPlace) {
    TForm1& f = shown();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Ravelin"));
    EXPECT_TRUE(f.SpeedButton4->isVisible());
    EXPECT_FALSE(f.SpeedButton5->isVisible());
    EXPECT_TRUE(f.N8->isVisible());
    EXPECT_FALSE(f.N9->isVisible());
    EXPECT_EQ(f.find->text(), QStringLiteral("Найдено адресов: 0"));
    EXPECT_EQ(f.statusText(), QString());
    EXPECT_EQ(f.ListView1->model()->rowCount(), 0);
    EXPECT_EQ(f.ListView1->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("Найденные Email адреса"));
    EXPECT_EQ(f.ListView1->columnWidth(0), 199);
    // The list is 1000 wide while Panel3 has 207: its width does not follow the pane, which the
    // splitter test below checks again after moving the splitter.
    EXPECT_EQ(f.ListView1->width(), 1000);
    EXPECT_EQ(f.Panel3->width(), 207);
    EXPECT_EQ(f.centralWidget()->width(), 599);
    EXPECT_EQ(f.centralWidget()->height() + f.st3->height(), 457);
    EXPECT_EQ(f.minimumSize(), f.size()); // never smaller than at start-up
    EXPECT_EQ(f.Panel1->height(), 41);
    EXPECT_EQ(f.Panel2->height(), 25);

    // The Start and Stop buttons share one place: 151 + 50 and 152 + 49 both end at 201, where
    // SpeedButton8 begins.
    const struct {
        QToolButton* button;
        int left, width;
        const char* hint;
    } buttons[] = {
        {f.SpeedButton1, 1, 48, "Сканирование в интернете..."},
        {f.SpeedButton2, 49, 48, "Открыть файл для сканирования..."},
        {f.SpeedButton3, 97, 49, "Сохранить список Email..."},
        {f.SpeedButton4, 151, 50, "Начать сканирование..."},
        {f.SpeedButton5, 152, 49, "Остановить сканирование..."},
        {f.SpeedButton8, 201, 49, "Удалить выделенные Email из списка..."},
        {f.SpeedButton6, 257, 49, "Прочитать справку к программе..."},
        {f.SpeedButton7, 307, 49, "Информация о программе..."},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->x(), b.left) << b.hint;
        EXPECT_EQ(b.button->width(), b.width) << b.hint;
        EXPECT_EQ(b.button->height(), 39) << b.hint;
        // The hint as the status text while the mouse is over the button.
        moveOver(b.button);
        // SpeedButton5 is hidden at this point and still has to give its hint, since moveOver
        // reaches hidden widgets too.
        EXPECT_EQ(f.statusText(), QString::fromUtf8(b.hint));
    }

    // Menu items in order, with their shortcut shown.
    QStringList items;
    // actions() includes hidden items, so "Остановить" belongs in the expected list although it
    // does not show before a run. The text after the tab is the shortcut.
    for (QAction* menu : f.menuBar()->actions()) {
        items << menu->text();
        for (QAction* item : menu->menu()->actions())
            items << (item->isSeparator() ? QStringLiteral("-") : item->text());
    }
    EXPECT_EQ(items, QStringList({"Файл", "Сканирование в интернете\tCtrl+F", "Сканирование папки\tCtrl+D",
                                  "Открыть\tCtrl+O", "Сохранить\tCtrl+S", "-", "Выйти\tCtrl+X",
                                  "Сканирование", "Начать\tCtrl+Q", "Остановить\tCtrl+W", "Справка",
                                  "Справка...\tF1", "Сайт", "Связаться с нами", "-", "О программе"}));
}

TEST_F(MainWindow, StatusTextFollowsTheMouseAndToolbarClicks) {
    TForm1& f = shown();
    const struct {
        QWidget* widget;
        // True when a move over the widget must clear the status text, false when the text must
        // stay.
        bool empties;
    } places[] = {
        {f.Panel1, true},
        {f.Panel2, true},
        {f.Panel5, true},
        {f.ListView1->viewport(), true},
        {f.ListView1->horizontalHeader()->viewport(), true},
        {f.find, false},
        {f.Bevel1, false},
        {f.Bevel2, false},
        {f.Memo1, false},
    };
    for (const auto& place : places) {
        f.setStatusText(QStringLiteral("hint"));
        // Panels are probed at a point no child covers.
        const QPoint pos = place.widget == f.Panel1   ? QPoint(500, 20)
                           : place.widget == f.Panel2 ? QPoint(f.Panel2->width() - 5, 12)
                                                      : QPoint(0, 0);
        moveOver(place.widget, pos);
        EXPECT_EQ(f.statusText(), place.empties ? QString() : QStringLiteral("hint"))
            << place.widget->objectName().toStdString();
    }

    // Start with an empty main text: the toolbar button only empties the status text,
    // the menu item and its shortcut change nothing at all.
    f.setStatusText(QStringLiteral("hint"));
    f.N8->trigger();
    QTest::keyClick(&f, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(f.statusText(), QStringLiteral("hint"));
    QTest::mouseClick(f.SpeedButton4, Qt::LeftButton);
    EXPECT_EQ(f.statusText(), QString());
    EXPECT_EQ(f.find->text(), QStringLiteral("Найдено адресов: 0"));
    EXPECT_TRUE(MessageBox::shown().empty());
}

TEST_F(MainWindow, StopStandsInStartsPlaceUntilTheFirstAddressIsListed) {
    TForm1& f = shown();
    // Four addresses, but the third differs from the first only in case, so three rows are
    // expected at the end.
    f.mainText().setPlainText(QStringLiteral("a@example.com b@example.com A@EXAMPLE.COM c@example.com"));
    struct Seen {
        bool stopShown, startShown, stopItemShown, startItemShown;
        QWidget* atStartsPlace; // the button a click where Start was would reach
    };
    std::vector<Seen> seen;
    const QPoint startsPlace = f.SpeedButton4->geometry().center();
    // Every yield of the run handles this timer's events; it samples the toolbar.
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        // childAt passes over hidden widgets, so the last field tells which button a click at that
        // point would hit, on top of what the visibility flags say.
        seen.push_back({f.SpeedButton5->isVisible(), f.SpeedButton4->isVisible(), f.N9->isVisible(),
                        f.N8->isVisible(), f.Panel1->childAt(startsPlace)});
    });
    sampler.start(0);
    QTest::mouseClick(f.SpeedButton4, Qt::LeftButton);
    // Stopped before the checks, so seen holds samples from the run alone and not from the
    // restored toolbar.
    sampler.stop();

    // An empty list would let the loop below pass without checking anything; at least one sample
    // shows that the run let events through.
    ASSERT_FALSE(seen.empty());
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.stopShown && s.stopItemShown);
        EXPECT_FALSE(s.startShown || s.startItemShown);
        EXPECT_EQ(s.atStartsPlace, f.SpeedButton5);
    }
    EXPECT_EQ(f.Panel1->childAt(startsPlace), f.SpeedButton4);
    EXPECT_TRUE(f.SpeedButton4->isVisible());
    EXPECT_FALSE(f.SpeedButton5->isVisible());
    EXPECT_EQ(f.ListView1->model()->rowCount(), 3);
    EXPECT_EQ(f.find->text(), QStringLiteral("Найдено адресов: 3"));
    EXPECT_EQ(f.statusText(), QStringLiteral("Найдено адресов:"));
}

TEST_F(MainWindow, ShortcutsWorkWhileTheirItemIsHidden) {
    TForm1& f = shown();
    // Ctrl+W during a run, with "Остановить" shown; Ctrl+Q at the same moment, with
    // "Начать" hidden, reaches the run, which ignores a second start.
    f.mainText().setPlainText(QStringLiteral("a@example.com b@example.com c@example.com"));
    bool checked = false;
    // Queued before N8Click and so handled at a point where the run lets events through, with the
    // run still on the stack.
    QTimer::singleShot(0, &f, [&] {
        EXPECT_FALSE(f.N8->isVisible());
        QTest::keyClick(&f, Qt::Key_Q, Qt::ControlModifier);
        QTest::keyClick(&f, Qt::Key_W, Qt::ControlModifier);
        // The stop has to take effect within the key press itself, not at some later step of the
        // run.
        EXPECT_FALSE(f.collector().isScanning());
        EXPECT_TRUE(f.SpeedButton4->isVisible());
        checked = true;
    });
    f.N8Click();
    // Without this the expectations in the timer could be skipped unnoticed, had the run finished
    // without handling events.
    ASSERT_TRUE(checked);
    // The stopped run keeps the addresses it had found, here all three.
    EXPECT_EQ(f.collector().foundAddresses().size(), 3);

    // With the focus in the main text or the list, the keys still reach the window.
    for (QWidget* focus : {static_cast<QWidget*>(f.Memo1), static_cast<QWidget*>(f.ListView1)}) {
        // The address carries the widget's own name, so the result of the first pass can't satisfy
        // the check of the second.
        const QString address = focus->objectName() + QStringLiteral("@example.com");
        f.mainText().setPlainText(address);
        // Keys go to the widget that really takes the focus, which may be a focus proxy or a
        // visible child inside the view.
        QWidget* target = focus->focusProxy() ? focus->focusProxy() : focus;
        for (QWidget* child : focus->findChildren<QWidget*>())
            if (child->isVisible() && child->focusPolicy() != Qt::NoFocus)
                target = child;
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_EQ(f.collector().foundAddresses(), QStringList{address}) << target->metaObject()->className();
    }

    // "Начать" hidden outside a run: Ctrl+Q still starts one.
    f.setScanningIndicators(true);
    f.mainText().setPlainText(QStringLiteral("only@example.com"));
    QTest::keyClick(&f, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(f.collector().foundAddresses(), QStringList{QStringLiteral("only@example.com")});
}

TEST_F(MainWindow, ShortcutsDoNothingBehindAModalScanWindow) {
    TForm1& f = shown();
    // A child of f, but on the stack: it is destroyed at the end of the test and leaves f's
    // children then, before TearDown deletes the window.
    ModalStandIn scan(&f);
    f.setWindows(nullptr, &scan, &scan);
    f.mainText().setPlainText(QStringLiteral("a@example.com"));
    scan.whileOpen = [&] {
        // Each key would leave its own trace: Ctrl+Q a count other than 0, Ctrl+D or Ctrl+F a
        // second opening, Ctrl+X an exit code. The checks after the window has closed look for all
        // three.
        for (auto key : {Qt::Key_Q, Qt::Key_D, Qt::Key_F, Qt::Key_X})
            QTest::keyClick(&f, key, Qt::ControlModifier);
    };
    QTest::keyClick(&f, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(scan.opened, 1);
    EXPECT_EQ(f.find->text(), QStringLiteral("Найдено адресов: 0"));
    EXPECT_TRUE(exits.empty());
}

TEST_F(MainWindow, ScanWindowsDoNotOpenWhileARunYields) {
    TForm1& f = shown();
    ModalStandIn scan(&f);
    f.setWindows(nullptr, &scan, &scan);
    f.mainText().setPlainText(QStringLiteral("a@example.com b@example.com"));
    QTimer::singleShot(0, &f, [&] {
        f.N3Click();
        f.SpeedButton1Click();
    });
    f.N8Click();
    EXPECT_EQ(scan.opened, 0);
    // With the run over the command works again, which shows that the refusal does not outlast it.
    f.N2Click();
    EXPECT_EQ(scan.opened, 1);
}

TEST_F(MainWindow, AddressesNotFoundEmptyTheMainText) {
    TForm1& f = shown();
    scan(QStringLiteral("no addresses here"));
    EXPECT_EQ(boxTexts(), std::vector<QString>{QStringLiteral("Адреса Email не найдены!")});
    // A run without a result also clears the text it searched, besides showing the box.
    EXPECT_TRUE(f.mainText().isEmpty());
    EXPECT_EQ(f.find->text(), QStringLiteral("Найдено адресов: 0"));
}

TEST_F(MainWindow, DeletingAsksAndRemovesTheSelectedRow) {
    TForm1& f = shown();
    // The list is still empty here, which gives the first of the three boxes compared below.
    // Delete with no row clicked gives the second, and the call answered with No the third.
    f.SpeedButton8Click();
    scan(QStringLiteral("a@example.com b@example.com c@example.com"));
    // Delete with addresses but none clicked yet.
    QTest::keyClick(f.ListView1, Qt::Key_Delete);
    click(1);
    EXPECT_EQ(f.collector().clickedAddress(), QStringLiteral("b@example.com"));
    // The answer has to be set before the command, because the question is put and answered inside
    // that call.
    MessageBox::setNextAnswer(MessageBox::Answer::No);
    f.SpeedButton8Click();
    EXPECT_EQ(boxTexts(), (std::vector<QString>{kEmptyList, kPickOne, kSure}));
    EXPECT_EQ(f.ListView1->model()->rowCount(), 3);

    MessageBox::setNextAnswer(MessageBox::Answer::Yes);
    f.N15->trigger();
    EXPECT_EQ(f.collector().foundAddresses(), QStringList({"a@example.com", "c@example.com"}));
    EXPECT_EQ(f.ListView1->model()->rowCount(), 2);
    EXPECT_EQ(f.find->text(), QStringLiteral("Найдено адресов: 2"));
    // The row went with its selection: a second Yes deletes nothing.
    MessageBox::setNextAnswer(MessageBox::Answer::Yes);
    f.SpeedButton8Click();
    EXPECT_EQ(f.ListView1->model()->rowCount(), 2);
}

TEST_F(MainWindow, TheDeleteKeyDeletesWhateverModifierIsHeld) {
    TForm1& f = shown();
    scan(QStringLiteral("a@x.com b@x.com c@x.com d@x.com e@x.com f@x.com"));
    int rows = 6;
    for (auto modifiers : {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
        click(0);
        MessageBox::setNextAnswer(MessageBox::Answer::Yes);
        QTest::keyClick(f.ListView1, Qt::Key_Delete, modifiers);
        EXPECT_EQ(f.ListView1->model()->rowCount(), --rows) << modifiers;
    }
    // Other keys keep their list behaviour: Down moves the selection, without a click.
    click(0);
    QTest::keyClick(f.ListView1, Qt::Key_Down);
    EXPECT_EQ(f.collector().selectedRow(), std::optional<qsizetype>(1));
    EXPECT_EQ(f.collector().clickedAddress(), QStringLiteral("e@x.com"));
}

TEST_F(MainWindow, RightClickSelectsAndOpensTheMenuWithoutTheClickedAddress) {
    TForm1& f = shown();
    scan(QStringLiteral("a@example.com b@example.com"));
    click(1, Qt::RightButton);
    EXPECT_EQ(f.collector().selectedRow(), std::optional<qsizetype>(1));
    // A right click selects without counting as a click on the address, which is why the delete
    // command at the end answers with kPickOne although a row is selected.
    EXPECT_TRUE(f.collector().clickedAddress().isEmpty());
    // The context menu event the system sends for a right click.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, rowCentre(1),
                                f.ListView1->viewport()->mapToGlobal(rowCentre(1)));
    // QTest's mouse click sends press and release but no context menu event, so it is sent by
    // hand.
    QApplication::sendEvent(f.ListView1->viewport(), &menuEvent);
    EXPECT_TRUE(f.PopupMenu1->isVisible());
    f.PopupMenu1->hide();
    f.N15->trigger();
    EXPECT_EQ(boxTexts(), std::vector<QString>{kPickOne});
}

TEST_F(MainWindow, DoubleClickMailsTheSelectedAddressOnly) {
    TForm1& f = shown();
    scan(QStringLiteral("a@example.com b@example.com"));
    // The press and release of the first click come before the double click.
    click(1);
    QTest::mouseDClick(f.ListView1->viewport(), Qt::LeftButton, {}, rowCentre(1));
    // ASSERT, because the next line reads opened[0]; the exact count also shows that the single
    // click before it opened nothing.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("mailto:b@example.com")));

    // Below the last row: the press leaves nothing selected, so nothing opens.
    const QPoint empty(20, f.ListView1->viewport()->height() - 5);
    QTest::mouseClick(f.ListView1->viewport(), Qt::LeftButton, {}, empty);
    QTest::mouseDClick(f.ListView1->viewport(), Qt::LeftButton, {}, empty);
    // Still the one link from before: the double click on the empty area added none.
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_FALSE(f.collector().selectedRow().has_value());
}

TEST_F(MainWindow, TheLeftPaneNeverGetsNarrowerThan207) {
    TForm1& f = shown();
    // Asks for 50, far below the limit, so the splitter itself has to hold the pane at 207.
    f.Splitter1->setSizes({50, 700});
    EXPECT_GE(f.Splitter1->sizes().at(0), 207);
    f.resize(f.minimumSize());
    QApplication::processEvents();
    EXPECT_GE(f.Panel3->width(), 207);
    f.Splitter1->setSizes({400, 100});
    QApplication::processEvents();
    // Giving the pane 400 changes nothing about the list's own width; its height does follow the
    // pane.
    EXPECT_EQ(f.ListView1->width(), 1000);
    EXPECT_EQ(f.ListView1->height(), f.Panel3->height());
}

TEST_F(MainWindow, OpenLoadsTheChosenFileAndSwallowsErrors) {
    TForm1& f = shown();
    // The name fits the filter's "*html", which has no dot, but not "*.htm".
    const QString page = file(QStringLiteral("list.xhtml"), "<a href=\"mailto:x@example.com\">x</a>");
    FileDialog::setNextFileName(page);
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(FileDialog::lastOffered().filters, QStringLiteral("Files (*.txt *.rtf *.htm *html *.xml)"));
    EXPECT_TRUE(f.mainText().plainText().contains(QStringLiteral("mailto:x@example.com")));

    FileDialog::setNextCancel();
    f.SpeedButton2Click();
    // This file is never created. Here the failure stays silent and the earlier page remains,
    // while a dropped file that can't be read is reported, as the next test shows.
    FileDialog::setNextFileName(dir.filePath(QStringLiteral("gone.txt")));
    f.N4Click();
    EXPECT_TRUE(f.mainText().plainText().contains(QStringLiteral("mailto:x@example.com")));
    EXPECT_TRUE(MessageBox::shown().empty());
    EXPECT_TRUE(f.collector().foundAddresses().isEmpty()); // loading never starts a run
}

TEST_F(MainWindow, DroppedFilesLoadInOrderUntilOneCannotBeRead) {
    TForm1& f = shown();
    // Sends the two events of a real drop in order. The window must accept the enter event, and
    // both are handled before mime goes out of scope.
    auto drop = [&](const QStringList& paths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&f, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(300, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&f, &dropped);
    };
    // The upper-case extension checks that case does not matter when the window picks the files to
    // load.
    const QString notes = file(QStringLiteral("notes.TXT"), "notes text");
    const QString photo = file(QStringLiteral("photo.jpg"), "jpeg bytes");
    const QString page = file(QStringLiteral("b.html"), "html page");
    const QString noExtension = file(QStringLiteral("README"), "no extension");

    drop({notes});
    EXPECT_EQ(f.mainText().plainText(), QStringLiteral("notes text"));
    // Neither name has an extension the window loads, so the text of the drop before stays.
    drop({photo, noExtension});
    EXPECT_EQ(f.mainText().plainText(), QStringLiteral("notes text"));
    // The photo is passed over without ending the drop. Each loaded file replaces the one before,
    // so notes, the last, remains; the next drop swaps the order and ends with the page.
    drop({page, photo, notes});
    EXPECT_EQ(f.mainText().plainText(), QStringLiteral("notes text"));
    drop({notes, page});
    EXPECT_EQ(f.mainText().plainText(), QStringLiteral("html page"));
    EXPECT_TRUE(MessageBox::shown().empty());

    // An unreadable file reaches the error report; the files after it are not loaded.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("folder.txt"))));
    // notes loads, removed.rtf fails and page is not reached, so "notes text" remains. Had the
    // drop gone on, the text would be "html page".
    drop({notes, dir.filePath(QStringLiteral("removed.rtf")), page});
    EXPECT_EQ(f.mainText().plainText(), QStringLiteral("notes text"));
    drop({dir.filePath(QStringLiteral("folder.txt")), page});
    // One box for each of the two drops. ASSERT, because both entries are read by index below.
    ASSERT_EQ(MessageBox::shown().size(), 2u);
    for (const auto& box : MessageBox::shown())
        EXPECT_EQ(box.kind, MessageBox::Kind::Error);
    EXPECT_EQ(MessageBox::shown()[0].text,
              "Не удалось прочитать файл «" + dir.filePath("removed.rtf") + "»: нет такого файла или папки.");
    EXPECT_EQ(MessageBox::shown()[1].text,
              "Не удалось прочитать файл «" + dir.filePath("folder.txt") + "»: это папка.");
    EXPECT_EQ(f.mainText().plainText(), QStringLiteral("notes text"));
    EXPECT_TRUE(f.collector().foundAddresses().isEmpty());
}

// A new document lets go of the last run's copy of the old one: only the test's own
// reference to the old text is left.
TEST_F(MainWindow, ANewDocumentReleasesTheLastRunsText) {
    TForm1& f = make();
    f.FormDropFiles({file(QStringLiteral("first.txt"), "ann@example.com")});
    f.N8Click();
    ASSERT_EQ(f.collector().foundAddresses(), QStringList{QStringLiteral("ann@example.com")});
    // Copies of a QString share their data. This one is taken after the run, so it shares with
    // whatever copies the window still holds.
    const QString old = f.mainText().plainText();
    f.FormDropFiles({file(QStringLiteral("second.txt"), "bob@example.com")});
    // isDetached() is true only when no other string shares the data, so a copy kept anywhere in
    // the window would show up here.
    EXPECT_TRUE(old.isDetached());
    // Only the text is let go; the addresses found in it stay listed until another run.
    EXPECT_EQ(f.collector().foundAddresses(), QStringList{QStringLiteral("ann@example.com")});
}

// The system hands a drop to the innermost widget under the mouse that takes drops; the
// read-only main text would take and refuse it, so only the window itself takes them.
TEST_F(MainWindow, DropsAnywhereOnTheWindowReachIt) {
    TForm1& f = shown();
    EXPECT_TRUE(f.acceptDrops());
    for (const QWidget* child : f.findChildren<QWidget*>())
        EXPECT_FALSE(child->acceptDrops()) << child->metaObject()->className();
}

TEST_F(MainWindow, HelpSiteAndSupportGoThroughTheShell) {
    TForm1& f = shown();
    // F1 and the toolbar button lead to the same command, hence the same box twice while there is
    // no help file.
    QTest::keyClick(&f, Qt::Key_F1);
    f.SpeedButton6Click();
    EXPECT_EQ(boxTexts(), (std::vector<QString>{QStringLiteral("Не найден файл помощи!"),
                                                QStringLiteral("Не найден файл помощи!")}));
    EXPECT_TRUE(opened.empty());

    // The file appears after the window was built and is still found, so the window has to look
    // for it at the click and not at start-up.
    const QString help = file(QStringLiteral("program/Help.chm"), "ITSF");
    f.SpeedButton6Click();
    f.N12->trigger();
    f.N13->trigger();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(help));
    EXPECT_EQ(opened[1], QUrl(QString::fromUtf8(product::kSite)));
    EXPECT_EQ(opened[2], QUrl(QStringLiteral("mailto:") + QString::fromUtf8(product::kSupportEmail) +
                              QStringLiteral("?Subject=Ravelin")));
}

// Settings: read at start-up, written by the close box only.
class MainWindowSettings : public MainWindow {
protected:
    QString settings() const { return programFolder() + QStringLiteral("/settings.ini"); }
};

TEST_F(MainWindowSettings, FirstStartWithoutAFileThenCloseCreatesIt) {
    TForm1& f = shown();
    EXPECT_TRUE(f.remembered().pat.isEmpty() && f.remembered().all.isEmpty() &&
                f.remembered().number3.isEmpty());
    f.remembered().pat = QStringLiteral("http://last.example");
    f.remembered().number3 = QStringLiteral("1");
    f.close();
    EXPECT_EQ(exits, std::vector<int>{0});
    // A newly made file has CR LF line ends and all three keys, with empty values written too.
    EXPECT_EQ(readAll(settings()),
              QByteArray("[Options]\r\nAdres=http://last.example\r\nSite=\r\nCheck=1\r\n"));
    // The program folder could be written, so the user folder was not needed and must not appear.
    EXPECT_FALSE(QDir(userFolder()).exists());
}

TEST_F(MainWindowSettings, ExitKeepsTheFileAndTheCloseBoxWritesIt) {
    ASSERT_TRUE(writeAll(settings(), "[Options]\nAdres=http://a.example\nCheck=1\n"));
    TForm1& f = shown();
    EXPECT_EQ(f.remembered().number3, QStringLiteral("1"));
    EXPECT_EQ(f.remembered().pat, QStringLiteral("http://a.example"));
    f.remembered().number3 = QStringLiteral("3");
    QTest::keyClick(&f, Qt::Key_X, Qt::ControlModifier);
    // The recorder notes the code and the process goes on, which lets the test close the same
    // window afterwards and count a second exit.
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(readAll(settings()), QByteArray("[Options]\nAdres=http://a.example\nCheck=1\n"));

    // An existing file is updated in place: it keeps its LF line ends and key order, Check changes
    // from 1 to 3 where it stands, and the missing key is added at the end.
    f.close();
    EXPECT_EQ(exits, (std::vector<int>{0, 0}));
    // Only "Adres" and "Check" were there: "Site" comes back empty.
    EXPECT_EQ(readAll(settings()), QByteArray("[Options]\nAdres=http://a.example\nCheck=3\nSite=\n"));
}

TEST_F(MainWindowSettings, AReadOnlyProgramFolderKeepsTheFileInTheUserFolder) {
    // The superuser may write anywhere on disk, so the read-only folder is one of the
    // kernel's, where nobody can create a file.
    const QString own = userFolder() + QStringLiteral("/settings.ini");
    TForm1& f = make({QStringLiteral("/proc"), userFolder()});
    EXPECT_EQ(f.settingsPath(), own);
    f.remembered().pat = QStringLiteral("http://b.example");
    f.close();
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(readAll(own).contains("Adres=http://b.example"));

    // The next start reads it back.
    TForm1& again = make({QStringLiteral("/proc"), userFolder()});
    // f refers to the first window, which make() has just deleted, so only again may be used from
    // here on.
    EXPECT_EQ(again.remembered().pat, QStringLiteral("http://b.example"));
}

TEST_F(MainWindowSettings, AReadOnlyFileBesideTheProgramIsReadAndLeftAsItIs) {
    const QByteArray fixed = "[Options]\nAdres=http://fixed.example\nCheck=3\n";
    ASSERT_TRUE(writeAll(settings(), fixed));
    // Makes the file read-only while its folder stays writable, so the choice of where to save
    // must depend on the file as well as the folder.
    ASSERT_TRUE(QFile::setPermissions(settings(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    ASSERT_TRUE(QDir().mkpath(userFolder()));
    ASSERT_TRUE(
        writeAll(userFolder() + QStringLiteral("/settings.ini"), "[Options]\nAdres=http://user.example\n"));

    TForm1& f = shown();
    EXPECT_EQ(f.settingsPath(), settings());
    // Both folders hold a settings file with a different address; the one beside the program wins
    // even though it can't be written.
    EXPECT_EQ(f.remembered().pat, QStringLiteral("http://fixed.example"));
    EXPECT_EQ(f.remembered().number3, QStringLiteral("3"));
    f.remembered().number3 = QStringLiteral("1");
    f.close();
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(MessageBox::shown().empty());
    EXPECT_EQ(readAll(settings()), fixed);
    // The changed mode went to the user folder's file, which had no Check line before. The next
    // start would still read the file beside the program.
    EXPECT_TRUE(readAll(userFolder() + QStringLiteral("/settings.ini")).contains("Check=1"));
}

// Whether the program folder can be written is not found out by writing into it at start:
// the folder is not touched before the close.
TEST_F(MainWindowSettings, StartUpCreatesNothingInTheProgramFolder) {
    const timespec longAgo{946684800, 0}; // 2000-01-01
    const timespec times[2] = {longAgo, longAgo};
    const QByteArray folder = QFile::encodeName(programFolder());
    // Creating or removing an entry changes a folder's modification time. Setting it far back
    // makes even a probe file that is deleted at once leave a trace, which the isEmpty() check
    // alone would miss.
    ASSERT_EQ(utimensat(AT_FDCWD, folder.constData(), times, 0), 0);
    // Building the window is all this test does; showing or closing it would bring in other steps,
    // and the close writes the settings.
    make();
    struct stat after {};
    ASSERT_EQ(stat(folder.constData(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, longAgo.tv_sec) << "a file was created and removed in the folder";
    EXPECT_TRUE(QDir(programFolder()).isEmpty());
}

TEST_F(MainWindowSettings, AFailedWriteIsReportedAndTheWindowStaysOpen) {
    // Neither place can take the file: nothing can be created in /proc, and so the user folder
    // under it can't be made either.
    TForm1& f = make({QStringLiteral("/proc"), QStringLiteral("/proc/ravelin")});
    f.show();
    f.close();
    // No exit code may be recorded: the close must be given up when the settings were not saved,
    // so the remembered values are not lost with the window.
    EXPECT_TRUE(exits.empty());
    EXPECT_TRUE(f.isVisible());
    ASSERT_EQ(MessageBox::shown().size(), 1u);
    EXPECT_EQ(MessageBox::shown()[0].kind, MessageBox::Kind::Error);
    // The message names the file in the user folder, the place that is tried when the program
    // folder can't be written.
    EXPECT_EQ(MessageBox::shown()[0].text, QStringLiteral("Unable to write to /proc/ravelin/settings.ini."));
}

} // namespace
