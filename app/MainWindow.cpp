#include "MainWindow.h"

#include "AddressExport.h"
#include "DocumentLoader.h"
#include "ErrorReport.h"
#include "FileDialog.h"
#include "Icons.h"
#include "MainTextView.h"
#include "MessageBox.h"
#include "ProductLinks.h"
#include "Shell.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ravelin;

namespace {

const QString kCaption = QStringLiteral("Ravelin");

// Every row of the list shows the envelope picture left of its address. A proxy gives
// it to all rows at once, so a million rows cost nothing extra.
class RowPictureModel : public QIdentityProxyModel {
public:
    RowPictureModel(QAbstractItemModel* source, QObject* parent)
        : QIdentityProxyModel(parent), picture_(programIcon(QStringLiteral("mail"))) {
        setSourceModel(source);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DecorationRole && index.isValid())
            return picture_;
        return QIdentityProxyModel::data(index, role);
    }

private:
    QIcon picture_;
};

// The list's left pane never gets narrower than this.
constexpr int kLeftPaneWidth = 207;
constexpr int kListWidth = 1000;
constexpr int kColumnWidth = 199;

bool acceptedExtension(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    static const QStringList accepted = {QStringLiteral(".txt"), QStringLiteral(".rtf"),
                                         QStringLiteral(".htm"), QStringLiteral(".html"),
                                         QStringLiteral(".xml")};
    return accepted.contains(name.mid(dot), Qt::CaseInsensitive);
}

} // namespace

TForm1::TForm1(QWidget* parent, Locations locations) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kCaption);
    setWindowIcon(programIcon(QStringLiteral("ravelin")));
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(windowIcon());
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
        // From the application's font, so that a system that only names the face (Qt
        // lists the system's interface face even when no file of it is there) still
        // falls back to a sans-serif one.
        QFont tahoma = QApplication::font();
        tahoma.setFamily(QStringLiteral("Tahoma"));
        tahoma.setPointSize(8);
        setFont(tahoma);
    }

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Form1Background"));
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);

    buildToolbar();
    buildWorkArea();
    column->addWidget(Panel1);
    column->addWidget(Panel5, 1);
    column->addWidget(Panel2);

    st3 = new QStatusBar(this);
    st3->setObjectName(QStringLiteral("st3"));
    statusLabel_ = new QLabel(st3);
    st3->addWidget(statusLabel_, 1);
    setStatusBar(st3);

    buildMenus();

    for (QWidget* background : {central, static_cast<QWidget*>(Panel5), static_cast<QWidget*>(Panel1),
                                static_cast<QWidget*>(Panel2)}) {
        background->setMouseTracking(true);
        background->installEventFilter(this);
    }

    // The client area below the menu bar is 599 x 457, and the window never gets smaller.
    const QSize client(599, 457 + menuBar()->sizeHint().height());
    resize(client);
    setMinimumSize(client);
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    FormCreate(locations);
}

TForm1::~TForm1() = default;

void TForm1::buildToolbar() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);

    SpeedButton1 = addButton(QStringLiteral("SpeedButton1"), QStringLiteral("internet"), 1, 48,
                             QStringLiteral("Сканирование в интернете..."), &TForm1::SpeedButton1Click);
    SpeedButton2 = addButton(QStringLiteral("SpeedButton2"), QStringLiteral("open"), 49, 48,
                             QStringLiteral("Открыть файл для сканирования..."), &TForm1::SpeedButton2Click);
    SpeedButton3 = addButton(QStringLiteral("SpeedButton3"), QStringLiteral("save"), 97, 49,
                             QStringLiteral("Сохранить список Email..."), &TForm1::SpeedButton3Click);
    SpeedButton4 = addButton(QStringLiteral("SpeedButton4"), QStringLiteral("start"), 151, 50,
                             QStringLiteral("Начать сканирование..."), &TForm1::SpeedButton4Click);
    SpeedButton5 = addButton(QStringLiteral("SpeedButton5"), QStringLiteral("stop"), 152, 49,
                             QStringLiteral("Остановить сканирование..."), &TForm1::SpeedButton5Click);
    SpeedButton8 =
        addButton(QStringLiteral("SpeedButton8"), QStringLiteral("delete"), 201, 49,
                  QStringLiteral("Удалить выделенные Email из списка..."), &TForm1::SpeedButton8Click);
    SpeedButton6 = addButton(QStringLiteral("SpeedButton6"), QStringLiteral("help"), 257, 49,
                             QStringLiteral("Прочитать справку к программе..."), &TForm1::SpeedButton6Click);
    SpeedButton7 = addButton(QStringLiteral("SpeedButton7"), QStringLiteral("about"), 307, 49,
                             QStringLiteral("Информация о программе..."), &TForm1::SpeedButton7Click);
    SpeedButton5->hide();

    auto separator = [this](const QString& name, int left) {
        auto* bevel = new QFrame(Panel1);
        bevel->setObjectName(name);
        bevel->setFrameShape(QFrame::VLine);
        bevel->setFrameShadow(QFrame::Sunken);
        bevel->setGeometry(left, 3, 3, 35);
        return bevel;
    };
    Bevel1 = separator(QStringLiteral("Bevel1"), 147);
    Bevel2 = separator(QStringLiteral("Bevel2"), 251);
}

QToolButton* TForm1::addButton(const QString& name, const QString& iconName, int left, int width,
                               const QString& hint, void (TForm1::*handler)()) {
    auto* button = new QToolButton(Panel1);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(programIcon(iconName));
    button->setIconSize(QSize(28, 28));
    button->setCursor(Qt::PointingHandCursor);
    button->setGeometry(left, 1, width, 39);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setProperty("hint", hint);
    button->setMouseTracking(true);
    button->installEventFilter(this);
    connect(button, &QToolButton::clicked, this, handler);
    return button;
}

void TForm1::buildWorkArea() {
    Panel5 = new QFrame(this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* work = new QHBoxLayout(Panel5);
    work->setContentsMargins(1, 1, 1, 1);

    Splitter1 = new QSplitter(Qt::Horizontal, Panel5);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(8);
    Splitter1->setChildrenCollapsible(false);
    work->addWidget(Splitter1);

    // The list is wider than its pane, which clips it: the scroll bar shows once the
    // user widens the pane.
    Panel3 = new QWidget(Splitter1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setMinimumWidth(kLeftPaneWidth);
    Panel3->installEventFilter(this);
    ListView1 = new QTableView(Panel3);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setAccessibleName(collector_.model().headerData(0, Qt::Horizontal).toString());
    ListView1->setModel(new RowPictureModel(&collector_.model(), ListView1));
    ListView1->setShowGrid(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setWordWrap(false);
    ListView1->setTabKeyNavigation(false);
    ListView1->setIconSize(QSize(16, 16));
    ListView1->verticalHeader()->hide();
    ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListView1->verticalHeader()->setDefaultSectionSize(qMax(18, ListView1->fontMetrics().height() + 4));
    ListView1->horizontalHeader()->setMinimumSectionSize(kColumnWidth);
    ListView1->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    ListView1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ListView1->horizontalHeader()->setSectionsClickable(false);
    ListView1->horizontalHeader()->setHighlightSections(false);
    ListView1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ListView1->setColumnWidth(0, kColumnWidth);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView1->setGeometry(0, 0, kListWidth, Panel3->height());
    ListView1->installEventFilter(this);
    ListView1->viewport()->installEventFilter(this);
    ListView1->horizontalHeader()->viewport()->installEventFilter(this);
    ListView1->horizontalHeader()->viewport()->setMouseTracking(true);
    ListView1->viewport()->setMouseTracking(true);
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TForm1::syncSelection);
    connect(ListView1->model(), &QAbstractItemModel::modelReset, this, &TForm1::syncSelection);
    // A deleted row takes its selection with it; the view would otherwise select the
    // next row, and a second delete would remove an address nobody picked.
    connect(ListView1->model(), &QAbstractItemModel::rowsRemoved, this, [this] {
        ListView1->selectionModel()->clearSelection();
        syncSelection();
    });
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(pos)); });

    Panel4 = new QWidget(Splitter1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto* right = new QVBoxLayout(Panel4);
    right->setContentsMargins(0, 0, 0, 0);
    Memo1 = new MainTextView(mainText_, Panel4);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    right->addWidget(Memo1);
    // Once the main text changes, the last run's copy of it is no longer needed.
    connect(&mainText_, &MainText::reset, this, [this] { collector_.MainTextReplaced(); });
    connect(&mainText_, &MainText::appended, this, [this] { collector_.MainTextReplaced(); });

    Splitter1->addWidget(Panel3);
    Splitter1->addWidget(Panel4);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({kLeftPaneWidth, 599 - kLeftPaneWidth - 8 - 4});

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(25);
    auto* counter = new QHBoxLayout(Panel2);
    counter->setContentsMargins(8, 0, 8, 0);
    find = new QLabel(QStringLiteral("Найдено адресов: 0"), Panel2);
    find->setObjectName(QStringLiteral("find"));
    counter->addWidget(find);
    counter->addStretch(1);
}

QAction* TForm1::addMenuItem(QMenu* menu, const QString& text, const QString& iconName,
                             const QKeySequence& shortcut, void (TForm1::*handler)()) {
    auto* item = menu->addAction(programIcon(iconName), text);
    connect(item, &QAction::triggered, this, handler);
    if (shortcut.isEmpty())
        return item;
    // A hidden menu item ignores its shortcut in Qt, so the key lives on an action of the
    // window itself; the item only shows it. Behind a modal window the key does nothing.
    item->setText(text + QLatin1Char('\t') + shortcut.toString(QKeySequence::NativeText));
    auto* key = new QAction(this);
    key->setShortcut(shortcut);
    key->setShortcutContext(Qt::WindowShortcut);
    connect(key, &QAction::triggered, this, [this, handler] {
        if (isEnabled() && !QApplication::activeModalWidget())
            (this->*handler)();
    });
    addAction(key);
    return item;
}

void TForm1::buildMenus() {
    N1 = menuBar()->addMenu(QStringLiteral("Файл"));
    N2 = addMenuItem(N1, QStringLiteral("Сканирование в интернете"), QStringLiteral("internet"),
                     QKeySequence(Qt::CTRL | Qt::Key_F), &TForm1::N2Click);
    N3 = addMenuItem(N1, QStringLiteral("Сканирование папки"), QStringLiteral("folder"),
                     QKeySequence(Qt::CTRL | Qt::Key_D), &TForm1::N3Click);
    N4 = addMenuItem(N1, QStringLiteral("Открыть"), QStringLiteral("open"),
                     QKeySequence(Qt::CTRL | Qt::Key_O), &TForm1::N4Click);
    N5 = addMenuItem(N1, QStringLiteral("Сохранить"), QStringLiteral("save"),
                     QKeySequence(Qt::CTRL | Qt::Key_S), &TForm1::N5Click);
    N1->addSeparator();
    N6 = addMenuItem(N1, QStringLiteral("Выйти"), QStringLiteral("exit"), QKeySequence(Qt::CTRL | Qt::Key_X),
                     &TForm1::N6Click);

    N7 = menuBar()->addMenu(QStringLiteral("Сканирование"));
    N8 = addMenuItem(N7, QStringLiteral("Начать"), QStringLiteral("start"),
                     QKeySequence(Qt::CTRL | Qt::Key_Q), &TForm1::N8Click);
    N9 = addMenuItem(N7, QStringLiteral("Остановить"), QStringLiteral("stop"),
                     QKeySequence(Qt::CTRL | Qt::Key_W), &TForm1::N9Click);
    N9->setVisible(false);

    N10 = menuBar()->addMenu(QStringLiteral("Справка"));
    N11 = addMenuItem(N10, QStringLiteral("Справка..."), QStringLiteral("help"), QKeySequence(Qt::Key_F1),
                      &TForm1::N11Click);
    N12 = addMenuItem(N10, QStringLiteral("Сайт"), QStringLiteral("site"), {}, &TForm1::N12Click);
    N13 = addMenuItem(N10, QStringLiteral("Связаться с нами"), QStringLiteral("mail"), {}, &TForm1::N13Click);
    N10->addSeparator();
    N14 = addMenuItem(N10, QStringLiteral("О программе"), QStringLiteral("about"), {}, &TForm1::N14Click);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N15 = addMenuItem(PopupMenu1, QStringLiteral("Удалить"), QStringLiteral("delete"), {}, &TForm1::N15Click);

    const std::pair<QObject*, const char*> names[] = {{N1, "N1"},   {N2, "N2"},   {N3, "N3"},   {N4, "N4"},
                                                      {N5, "N5"},   {N6, "N6"},   {N7, "N7"},   {N8, "N8"},
                                                      {N9, "N9"},   {N10, "N10"}, {N11, "N11"}, {N12, "N12"},
                                                      {N13, "N13"}, {N14, "N14"}, {N15, "N15"}};
    for (const auto& [object, name] : names)
        object->setObjectName(QLatin1String(name));
}

// Start-up: every step guarded; an error skips the rest and the window still opens.
void TForm1::FormCreate(const Locations& locations) {
    runSilently([&] {
        programFolder_ = locations.programFolder.isEmpty()
                             ? QDir::toNativeSeparators(QCoreApplication::applicationDirPath())
                             : locations.programFolder;
        // Files dropped anywhere on the window are the window's: a child that takes
        // drops (the rich view of the main text does) would swallow them.
        setAcceptDrops(true);
        for (QWidget* child : findChildren<QWidget*>())
            child->setAcceptDrops(false);
        userConfigFolder_ = locations.userConfigFolder.isEmpty()
                                ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                                : locations.userConfigFolder;
        settingsPath_ = settingsReadPath(programFolder_, userConfigFolder_);
        remembered_ = LoadSettings(settingsPath_, remembered_);
    });
}

// Closing saves the settings and ends at once. When they cannot be written the error
// report shows it and the window stays open.
void TForm1::FormClose() {
    SaveSettingsBesideProgram(programFolder_, userConfigFolder_, remembered_);
    ProcessExit::now(0);
}

void TForm1::closeEvent(QCloseEvent* event) {
    event->ignore();
    runCommand(this, [this] { FormClose(); });
}

void TForm1::setWindows(QDialog* about, QDialog* internetScan, QDialog* folderScan) {
    form2_ = about;
    form3_ = internetScan;
    form5_ = folderScan;
}

QString TForm1::statusText() const {
    return statusLabel_->text();
}

// A scan window started while a run yields would change the lists under it.
void TForm1::openScanWindow(QDialog* window) {
    if (window && !collector_.isRunning())
        window->exec();
}

void TForm1::Open() {
    runSilently([this] {
        const auto chosen = FileDialog::getOpenFileName(
            this, QStringLiteral("Открыть"), QStringLiteral("Files (*.txt *.rtf *.htm *html *.xml)"));
        if (chosen)
            LoadDocument(mainText_, chosen->path);
    });
}

void TForm1::FormDropFiles(const QStringList& paths) {
    runCommand(this, [&] {
        for (const QString& path : paths) {
            if (acceptedExtension(path))
                LoadDocument(mainText_, path);
        }
    });
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    event->acceptProposedAction();
    FormDropFiles(paths);
}

void TForm1::Help() {
    const QString path = programFolder_ + QDir::separator() + QStringLiteral("Help.chm");
    if (QFileInfo(path).isFile())
        Shell::open(QUrl::fromLocalFile(path));
    else
        MessageBox::warning(this, QStringLiteral("Не найден файл помощи!"), kCaption);
}

// Toolbar buttons: the status text is emptied before the command.
void TForm1::SpeedButton1Click() {
    runCommand(this, [this] {
        setStatusText({});
        openScanWindow(form3_);
    });
}
void TForm1::SpeedButton2Click() {
    runCommand(this, [this] {
        setStatusText({});
        Open();
    });
}
void TForm1::SpeedButton3Click() {
    runCommand(this, [this] {
        setStatusText({});
        Save();
    });
}
void TForm1::SpeedButton4Click() {
    runCommand(this, [this] {
        setStatusText({});
        collector_.RunExtraction(mainText_.plainText());
    });
}
void TForm1::SpeedButton5Click() {
    runCommand(this, [this] {
        setStatusText({});
        collector_.StopExtraction();
    });
}
void TForm1::SpeedButton6Click() {
    runCommand(this, [this] {
        setStatusText({});
        Help();
    });
}
void TForm1::SpeedButton7Click() {
    runCommand(this, [this] {
        setStatusText({});
        if (form2_)
            form2_->exec();
    });
}
void TForm1::SpeedButton8Click() {
    runCommand(this, [this] {
        setStatusText({});
        collector_.DeleteSelectedAddress();
    });
}

// Menu items: the same commands, the status text left alone.
void TForm1::N2Click() {
    runCommand(this, [this] { openScanWindow(form3_); });
}
void TForm1::N3Click() {
    runCommand(this, [this] { openScanWindow(form5_); });
}
void TForm1::N4Click() {
    Open();
}
void TForm1::N5Click() {
    runCommand(this, [this] { Save(); });
}
void TForm1::N6Click() {
    runCommand(this, [] { ProcessExit::now(0); });
}
void TForm1::N8Click() {
    runCommand(this, [this] { collector_.RunExtraction(mainText_.plainText()); });
}
void TForm1::N9Click() {
    runCommand(this, [this] { collector_.StopExtraction(); });
}
void TForm1::N11Click() {
    runCommand(this, [this] { Help(); });
}
void TForm1::N12Click() {
    runCommand(this, [] { openProductSite(); });
}
void TForm1::N13Click() {
    runCommand(this, [] { writeToSupport(); });
}
void TForm1::N14Click() {
    runCommand(this, [this] {
        if (form2_)
            form2_->exec();
    });
}
void TForm1::N15Click() {
    runCommand(this, [this] { collector_.DeleteSelectedAddress(); });
}

void TForm1::ListView1Click() {
    runCommand(this, [this] { collector_.ClickAddress(); });
}

// Starts a mail to the selected address; with no row selected, nothing.
void TForm1::ListView1DblClick() {
    runSilently([this] {
        if (const auto row = collector_.selectedRow(); row && *row < collector_.foundAddresses().size())
            Shell::open(QUrl(QStringLiteral("mailto:") + collector_.foundAddresses().at(*row)));
    });
}

void TForm1::ListView1KeyDown() {
    runCommand(this, [this] { collector_.DeleteSelectedAddress(); });
}

void TForm1::syncSelection() {
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    collector_.setSelectedRow(rows.isEmpty() ? std::nullopt : std::optional<qsizetype>(rows.first().row()));
}

bool TForm1::event(QEvent* event) {
    // The status bar shows the window's own hints only, never the menus' status tips.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (!statusLabel_) // still being built
        return QMainWindow::eventFilter(watched, event);
    const QEvent::Type type = event->type();

    if (watched == Panel3 && type == QEvent::Resize) {
        ListView1->setGeometry(0, 0, kListWidth, Panel3->height());
        return false;
    }

    if (type == QEvent::MouseMove || type == QEvent::Enter) {
        if (auto* button = qobject_cast<QToolButton*>(watched); button && button->parent() == Panel1) {
            setStatusText(button->property("hint").toString());
        } else if (watched == ListView1->viewport() || watched == ListView1->horizontalHeader()->viewport()) {
            setStatusText({});
        } else if (auto* panel = qobject_cast<QWidget*>(watched); panel && panel != ListView1) {
            // A move over a child (a separator, the counter label) is the child's: it
            // reaches the panel only because the child ignored it.
            const QPoint pos = type == QEvent::MouseMove
                                   ? static_cast<QMouseEvent*>(event)->position().toPoint()
                                   : panel->mapFromGlobal(QCursor::pos());
            if (!panel->childAt(pos))
                setStatusText({});
        }
        return false;
    }

    if (watched == ListView1->viewport()) {
        if (type == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = ListView1->indexAt(mouse->position().toPoint());
            if (!index.isValid()) {
                // A press on the empty part of the list leaves no row selected.
                ListView1->clearSelection();
                return false;
            }
            if (mouse->button() == Qt::RightButton) {
                ListView1->setCurrentIndex(index);
                ListView1->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
            }
            return false;
        }
        if (type == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            ListView1Click();
            return false;
        }
        if (type == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            ListView1DblClick();
            return false;
        }
    }

    if (watched == ListView1 && type == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        ListView1KeyDown();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ExtractionHooks
void TForm1::setScanningIndicators(bool on) {
    SpeedButton5->setVisible(on);
    SpeedButton4->setVisible(!on);
    N9->setVisible(on);
    N8->setVisible(!on);
}
void TForm1::setStatusText(const QString& text) {
    statusLabel_->setText(text);
}
void TForm1::setCounterLabel(const QString& text) {
    find->setText(text);
}
void TForm1::clearMainText() {
    mainText_.clear();
}
void TForm1::warningBox(const QString& text, const QString& caption) {
    MessageBox::warning(this, text, caption);
}
bool TForm1::questionBox(const QString& text, const QString& caption) {
    return MessageBox::question(this, text, caption);
}
void TForm1::yield() {
    QCoreApplication::processEvents();
}

// Save: the found addresses as a plain list or an HTML page.
void TForm1::Save() {
    // A Save reached from one of this one's own yields would empty the buffer under it.
    if (saving_)
        return;
    if (collector_.foundAddresses().isEmpty()) {
        MessageBox::warning(this, QStringLiteral("Внимание!Список Email пуст!"));
        return;
    }
    saving_ = true;
    const struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{saving_};

    // Both lists as they stand now: a command run from a yield below (a new run, a
    // delete) must not change what this save writes.
    const QStringList rows = collector_.foundAddresses();
    const QStringList unique = collector_.uniqueAddresses();
    ListEmails.clear();
    ListEmails.reserve(rows.size());
    for (const QString& row : rows) {
        yield();
        ListEmails.append(row);
    }

    const auto chosen = FileDialog::getSaveFileName(this, QStringLiteral("Сохранить как"),
                                                    ExportDialogFilters(), saveFilter_, saveFileName_);
    if (!chosen)
        return;
    const ExportFormat format = ExportFormatOfFilter(chosen->filter);
    const QString path = WithExportExtension(chosen->path, format);
    saveFilter_ = chosen->filter;
    saveFileName_ = path;
    if (format == ExportFormat::Html)
        ExportHtml(path, unique, ListEmails.size());
    else
        ExportText(path, ListEmails);
    MessageBox::information(this, QStringLiteral("Успешно сохранено!"));
}
