/*
 * Sets up the main window and carries user actions to the main text, the address collector, the
 * dialogs and the shell. One command table feeds both the toolbar and the menus, so a command is
 * described once and run through a member function pointer. Loaded documents go into mainText_, a
 * run hands its plain text to collector_, and the addresses found show in the list, from where
 * they can be deleted, mailed or exported. The hook methods near the end let a run change the
 * indicators, labels and text of the window. Their yield handles pending events, so a command can
 * arrive in the middle of a run or a save, and the code guards against that in several places.
 */
#include "app/MainWindow.h"

#include "gui/common/ErrorReport.h"
#include "gui/common/FileDialog.h"
#include "gui/common/Icons.h"
#include "gui/common/MessageBox.h"
#include "gui/common/ProductLinks.h"
#include "gui/common/Shell.h"
#include "gui/export/AddressExport.h"
#include "gui/intake/DocumentLoader.h"
#include "gui/intake/MainTextView.h"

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
        // An identity proxy keeps rows and columns one to one with its source, so a row number
        // read from the view can be handed to the collector unchanged.
        setSourceModel(source);
    }
    // Just the decoration role is answered here, with one shared icon; other roles go through to
    // the source model.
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
// Fixed width of the table in pixels. The table is in no layout, so eventFilter applies this width
// again whenever the pane is resized.
constexpr int kListWidth = 1000;
// Starting width of a column and also the header's minimum, so the user can widen a column but not
// drag it below 199 pixels.
constexpr int kColumnWidth = 199;

// Judges by what follows the last dot of the file name, ignoring case: "page.old.HTML" gives
// ".HTML" and passes, "notes.txt.bak" gives ".bak" and fails, and "README" has no dot and fails.
// Dots in folder names play no part, since the path is cut to its file name first.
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

// What a command shows, where, and what it runs. Only the table knows where a command
// sits; a toolbar button and a menu item differ only in how they run it (runFromToolbar).
struct MainWindow::Command {
    // Member pointers keep the static table free of any window object; they are applied to a
    // particular window with this->* when widgets are built or a command runs.
    void (MainWindow::*run)();
    const char* icon;
    // The menu item.
    QMenu* MainWindow::*menu;
    // Caption and hint hold UTF-8 text and must be decoded with fromUtf8; the icon name is read as
    // Latin-1.
    const char* caption;
    // Left empty, addMenuItem makes no key action and shows the bare caption.
    std::optional<QKeyCombination> shortcut = std::nullopt;
    QAction* MainWindow::*item;
    const char* itemName;
    bool separatorBefore = false;
    // The toolbar button, for the commands that have one. Its hint is also its tooltip,
    // its accessible name and the status text while the mouse is over it.
    QToolButton* MainWindow::*button = nullptr;
    // From here down the fields are read just for commands whose button is set, and such a command
    // has to fill in all of them: addButton uses them without checking for null.
    const char* buttonName = nullptr;
    const char* hint = nullptr;
    // Position and width in toolbar pixels. The toolbar has no layout, so neighbours must be
    // fitted by hand: internetScanButton starts at 1 and is 48 wide, so openButton starts at 49.
    int left = 0;
    int width = 0;
};

// In the toolbar's order and, within each menu, in the menu's.
std::span<const MainWindow::Command> MainWindow::commands() {
    namespace name = objectNames::mainWindow;
    // Start (151 + 50) and stop (152 + 49) lie on the same spot, both ending at 201, and rely on
    // setScanningIndicators to show one at a time. Moving or widening a button means adjusting the
    // ones after it and the separators placed in buildToolbar.
    static const Command table[] = {
        {.run = &MainWindow::openInternetScan,
         .icon = "internet",
         .menu = &MainWindow::fileMenu,
         .caption = "Сканирование в интернете",
         .shortcut = Qt::CTRL | Qt::Key_F,
         .item = &MainWindow::internetScanItem,
         .itemName = name::internetScanItem,
         .button = &MainWindow::internetScanButton,
         .buttonName = name::internetScanButton,
         .hint = "Сканирование в интернете...",
         .left = 1,
         .width = 48},
        {.run = &MainWindow::openFolderScan,
         .icon = "folder",
         .menu = &MainWindow::fileMenu,
         .caption = "Сканирование папки",
         .shortcut = Qt::CTRL | Qt::Key_D,
         .item = &MainWindow::folderScanItem,
         .itemName = name::folderScanItem},
        {.run = &MainWindow::openDocument,
         .icon = "open",
         .menu = &MainWindow::fileMenu,
         .caption = "Открыть",
         .shortcut = Qt::CTRL | Qt::Key_O,
         .item = &MainWindow::openItem,
         .itemName = name::openItem,
         .button = &MainWindow::openButton,
         .buttonName = name::openButton,
         .hint = "Открыть файл для сканирования...",
         .left = 49,
         .width = 48},
        {.run = &MainWindow::saveAddresses,
         .icon = "save",
         .menu = &MainWindow::fileMenu,
         .caption = "Сохранить",
         .shortcut = Qt::CTRL | Qt::Key_S,
         .item = &MainWindow::saveItem,
         .itemName = name::saveItem,
         .button = &MainWindow::saveButton,
         .buttonName = name::saveButton,
         .hint = "Сохранить список Email...",
         .left = 97,
         .width = 49},
        {.run = &MainWindow::quit,
         .icon = "exit",
         .menu = &MainWindow::fileMenu,
         .caption = "Выйти",
         .shortcut = Qt::CTRL | Qt::Key_X,
         .item = &MainWindow::quitItem,
         .itemName = name::quitItem,
         .separatorBefore = true},
        {.run = &MainWindow::startScan,
         .icon = "start",
         .menu = &MainWindow::scanMenu,
         .caption = "Начать",
         .shortcut = Qt::CTRL | Qt::Key_Q,
         .item = &MainWindow::startItem,
         .itemName = name::startItem,
         .button = &MainWindow::startButton,
         .buttonName = name::startButton,
         .hint = "Начать сканирование...",
         .left = 151,
         .width = 50},
        {.run = &MainWindow::stopScan,
         .icon = "stop",
         .menu = &MainWindow::scanMenu,
         .caption = "Остановить",
         .shortcut = Qt::CTRL | Qt::Key_W,
         .item = &MainWindow::stopItem,
         .itemName = name::stopItem,
         .button = &MainWindow::stopButton,
         .buttonName = name::stopButton,
         .hint = "Остановить сканирование...",
         .left = 152,
         .width = 49},
        {.run = &MainWindow::deleteAddress,
         .icon = "delete",
         .menu = &MainWindow::listMenu,
         .caption = "Удалить",
         .item = &MainWindow::deleteItem,
         .itemName = name::deleteItem,
         .button = &MainWindow::deleteButton,
         .buttonName = name::deleteButton,
         .hint = "Удалить выделенные Email из списка...",
         .left = 201,
         .width = 49},
        {.run = &MainWindow::showHelp,
         .icon = "help",
         .menu = &MainWindow::helpMenu,
         .caption = "Справка...",
         .shortcut = QKeyCombination(Qt::Key_F1),
         .item = &MainWindow::helpItem,
         .itemName = name::helpItem,
         .button = &MainWindow::helpButton,
         .buttonName = name::helpButton,
         .hint = "Прочитать справку к программе...",
         .left = 257,
         .width = 49},
        {.run = &MainWindow::openSite,
         .icon = "site",
         .menu = &MainWindow::helpMenu,
         .caption = "Сайт",
         .item = &MainWindow::siteItem,
         .itemName = name::siteItem},
        {.run = &MainWindow::contactUs,
         .icon = "mail",
         .menu = &MainWindow::helpMenu,
         .caption = "Связаться с нами",
         .item = &MainWindow::contactItem,
         .itemName = name::contactItem},
        {.run = &MainWindow::showAbout,
         .icon = "about",
         .menu = &MainWindow::helpMenu,
         .caption = "О программе",
         .item = &MainWindow::aboutItem,
         .itemName = name::aboutItem,
         .separatorBefore = true,
         .button = &MainWindow::aboutButton,
         .buttonName = name::aboutButton,
         .hint = "Информация о программе...",
         .left = 307,
         .width = 49},
    };
    return table;
}

MainWindow::MainWindow(QWidget* parent, Locations locations) : QMainWindow(parent) {
    setObjectName(objectNames::mainWindow::window);
    setWindowTitle(kCaption);
    setWindowIcon(programIcon(QStringLiteral("ravelin")));
    // Windows without an icon of their own fall back to the application's, so this makes the
    // picture reach them as well. An icon the application already has is kept.
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(windowIcon());
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
        // From the application's font, so that a system that only names the face (Qt
        // lists the system's interface face even when no file of it is there) still
        // falls back to a sans-serif one.
        QFont tahoma = QApplication::font();
        // Family and size are changed on a copy of the application's font; without Tahoma in the
        // system the window keeps the font it would have anyway.
        tahoma.setFamily(QStringLiteral("Tahoma"));
        tahoma.setPointSize(8);
        setFont(tahoma);
    }

    auto* central = new QWidget(this);
    central->setObjectName(objectNames::mainWindow::background);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);

    // These two calls create the frames as children of the window; adding them to the layout below
    // moves them under the central widget. The work area gets the stretch of 1, so it takes any
    // extra height while the toolbar and the counter bar keep their fixed 41 and 25 pixels.
    buildToolbar();
    buildWorkArea();
    column->addWidget(toolbar);
    column->addWidget(workArea, 1);
    column->addWidget(counterBar);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(objectNames::mainWindow::statusBar);
    // Set once the toolbar and the list exist. eventFilter passes events on untouched while this
    // pointer is null and uses both of them afterwards, so creating the label earlier would let it
    // work with widgets that are not there yet.
    statusLabel_ = new QLabel(bar);
    bar->addWidget(statusLabel_, 1);
    setStatusBar(bar);

    // The menu bar has to be filled before its size hint goes into the window's height below.
    buildMenus();

    for (QWidget* background : {central, static_cast<QWidget*>(workArea), static_cast<QWidget*>(toolbar),
                                static_cast<QWidget*>(counterBar)}) {
        // Tracking delivers mouse moves with no button held, which lets eventFilter clear a
        // button's hint once the mouse is over bare background.
        background->setMouseTracking(true);
        background->installEventFilter(this);
    }

    // The client area below the menu bar is 599 x 457, and the window never gets smaller.
    const QSize client(599, 457 + menuBar()->sizeHint().height());
    // With a menu bar 20 pixels high, for example, the window opens at 599 x 477, and that is its
    // minimum too.
    resize(client);
    setMinimumSize(client);
    // Puts the window's middle on the middle of the usable screen area. With 1920 x 1040 usable
    // from the origin and a 599 x 477 window, the corner goes to (959 - 299, 519 - 238) = (660,
    // 281). Without a screen the position is left alone.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Comes last because it turns off drops on the child widgets found at that moment; a child
    // added afterwards would not be covered.
    startUp(locations);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildToolbar() {
    toolbar = new QFrame(this);
    toolbar->setObjectName(objectNames::mainWindow::toolbar);
    toolbar->setFixedHeight(41);

    for (const Command& command : commands()) {
        // A null member pointer marks a command that is found in the menus alone.
        if (command.button)
            this->*command.button = addButton(command);
    }
    // No scan is running at first, and stop would cover start.
    stopButton->hide();

    // The separators are 3 pixels wide and sit in gaps of the button row. Save ends at 97 + 49 =
    // 146 and start begins at 151, which leaves room at 147; delete ends at 201 + 49 = 250 and
    // help begins at 257, which leaves room at 251.
    scanGroupSeparator = addToolbarSeparator(objectNames::mainWindow::scanGroupSeparator, 147);
    helpGroupSeparator = addToolbarSeparator(objectNames::mainWindow::helpGroupSeparator, 251);
}

QToolButton* MainWindow::addButton(const Command& command) {
    const QString hint = QString::fromUtf8(command.hint);
    auto* button = new QToolButton(toolbar);
    button->setObjectName(command.buttonName);
    button->setAutoRaise(true);
    button->setIcon(programIcon(QLatin1String(command.icon)));
    button->setIconSize(QSize(28, 28));
    button->setCursor(Qt::PointingHandCursor);
    button->setGeometry(command.left, 1, command.width, 39);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    // eventFilter reads this property to fill the status bar, so it needs no lookup in the command
    // table.
    button->setProperty("hint", hint);
    button->setMouseTracking(true);
    button->installEventFilter(this);
    // The lambda copies the member pointer instead of keeping a reference to the command. A click
    // goes through runFromToolbar, which the menu items bypass.
    connect(button, &QToolButton::clicked, this, [this, run = command.run] { runFromToolbar(run); });
    return button;
}

QFrame* MainWindow::addToolbarSeparator(const char* name, int left) {
    auto* separator = new QFrame(toolbar);
    separator->setObjectName(name);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setGeometry(left, 3, 3, 35);
    return separator;
}

void MainWindow::buildWorkArea() {
    workArea = new QFrame(this);
    workArea->setObjectName(objectNames::mainWindow::workArea);
    workArea->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* work = new QHBoxLayout(workArea);
    work->setContentsMargins(1, 1, 1, 1);

    splitter = new QSplitter(Qt::Horizontal, workArea);
    splitter->setObjectName(objectNames::mainWindow::splitter);
    splitter->setHandleWidth(8);
    // Keeps either pane from being dragged shut; the left one also stops at its minimum width.
    splitter->setChildrenCollapsible(false);
    work->addWidget(splitter);

    // The list is wider than its pane, which clips it: the scroll bar shows once the
    // user widens the pane.
    listPane = new QWidget(splitter);
    listPane->setObjectName(objectNames::mainWindow::listPane);
    listPane->setMinimumWidth(kLeftPaneWidth);
    // The list is placed by hand inside this pane, so the pane's resize events are what keeps its
    // height right.
    listPane->installEventFilter(this);
    addressList = new QTableView(listPane);
    addressList->setObjectName(objectNames::mainWindow::addressList);
    addressList->setAccessibleName(collector_.model().headerData(0, Qt::Horizontal).toString());
    // Must come before the connections below: setModel gives the view a new selection model, and
    // signals connected to an earlier one would not report this list's selection. The view is the
    // proxy's parent and deletes it.
    addressList->setModel(new RowPictureModel(&collector_.model(), addressList));
    addressList->setShowGrid(true);
    addressList->setSelectionMode(QAbstractItemView::SingleSelection);
    addressList->setSelectionBehavior(QAbstractItemView::SelectRows);
    addressList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    addressList->setWordWrap(false);
    addressList->setTabKeyNavigation(false);
    addressList->setIconSize(QSize(16, 16));
    addressList->verticalHeader()->hide();
    addressList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font's height plus 4, but at least 18: a font 13 pixels high gives 17 and
    // is raised to 18, one of 16 gives 20. The 16-pixel icon fits in either case.
    addressList->verticalHeader()->setDefaultSectionSize(qMax(18, addressList->fontMetrics().height() + 4));
    addressList->horizontalHeader()->setMinimumSectionSize(kColumnWidth);
    addressList->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    addressList->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    addressList->horizontalHeader()->setSectionsClickable(false);
    addressList->horizontalHeader()->setHighlightSections(false);
    addressList->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    addressList->setColumnWidth(0, kColumnWidth);
    addressList->setContextMenuPolicy(Qt::CustomContextMenu);
    addressList->setGeometry(0, 0, kListWidth, listPane->height());
    // Key presses arrive at the table itself, mouse events at its viewport, and those over the
    // header at the header's own viewport, so the filter has to sit on all three.
    addressList->installEventFilter(this);
    addressList->viewport()->installEventFilter(this);
    addressList->horizontalHeader()->viewport()->installEventFilter(this);
    addressList->horizontalHeader()->viewport()->setMouseTracking(true);
    addressList->viewport()->setMouseTracking(true);
    connect(addressList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::syncSelection);
    // A selection model drops its selection on a model reset without emitting selectionChanged, so
    // the collector has to be told separately or it would keep the old row.
    connect(addressList->model(), &QAbstractItemModel::modelReset, this, &MainWindow::syncSelection);
    // A deleted row takes its selection with it; the view would otherwise select the
    // next row, and a second delete would remove an address nobody picked.
    connect(addressList->model(), &QAbstractItemModel::rowsRemoved, this, [this] {
        addressList->selectionModel()->clearSelection();
        // Called directly as well, because clearing an already empty selection emits no signal.
        syncSelection();
    });
    // A scroll area reports this position in viewport coordinates, so the viewport has to map it,
    // not the table. listMenu is created later, in buildMenus, and is first read when the menu is
    // asked for.
    connect(addressList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { listMenu->popup(addressList->viewport()->mapToGlobal(pos)); });

    textPane = new QWidget(splitter);
    textPane->setObjectName(objectNames::mainWindow::textPane);
    auto* right = new QVBoxLayout(textPane);
    right->setContentsMargins(0, 0, 0, 0);
    mainTextView = new MainTextView(mainText_, textPane);
    mainTextView->setObjectName(objectNames::mainWindow::mainTextView);
    right->addWidget(mainTextView);
    // Once the main text changes, the last run's copy of it is no longer needed.
    connect(&mainText_, &MainText::reset, this, [this] { collector_.MainTextReplaced(); });
    // Appended text counts as a change too, just like a reset.
    connect(&mainText_, &MainText::appended, this, [this] { collector_.MainTextReplaced(); });

    splitter->addWidget(listPane);
    splitter->addWidget(textPane);
    // When the window is widened the text pane takes the extra room and the list pane keeps its
    // width.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // The text pane starts with what is left of the 599 pixels after the list pane, the 8-pixel
    // handle and 4 more: 599 - 207 - 8 - 4 = 380.
    splitter->setSizes({kLeftPaneWidth, 599 - kLeftPaneWidth - 8 - 4});

    counterBar = new QFrame(this);
    counterBar->setObjectName(objectNames::mainWindow::counterBar);
    counterBar->setFixedHeight(25);
    auto* counter = new QHBoxLayout(counterBar);
    counter->setContentsMargins(8, 0, 8, 0);
    counterLabel = new QLabel(QStringLiteral("Найдено адресов: 0"), counterBar);
    counterLabel->setObjectName(objectNames::mainWindow::counterLabel);
    counter->addWidget(counterLabel);
    counter->addStretch(1);
}

QAction* MainWindow::addMenuItem(QMenu* menu, const Command& command) {
    const QString caption = QString::fromUtf8(command.caption);
    auto* item = menu->addAction(programIcon(QLatin1String(command.icon)), caption);
    item->setObjectName(command.itemName);
    // Runs the command method directly, so the status text stays as it is; the methods do their
    // own wrapping in runCommand or runSilently.
    connect(item, &QAction::triggered, this, command.run);
    if (!command.shortcut)
        return item;
    // A hidden menu item ignores its shortcut in Qt, so the key lives on an action of the
    // window itself; the item only shows it. Behind a modal window the key does nothing.
    const QKeySequence shortcut(*command.shortcut);
    // Text after a tab is drawn in the menu's shortcut column but registers no key, so the item
    // and the key action do not compete for the same shortcut.
    item->setText(caption + QLatin1Char('\t') + shortcut.toString(QKeySequence::NativeText));
    auto* key = new QAction(this);
    key->setShortcut(shortcut);
    key->setShortcutContext(Qt::WindowShortcut);
    // The key works whether or not its menu item is visible. Ctrl+Q can therefore call startScan
    // while a run yields, and Ctrl+W can call stopScan when nothing runs.
    connect(key, &QAction::triggered, this, [this, run = command.run] {
        if (isEnabled() && !QApplication::activeModalWidget())
            (this->*run)();
    });
    addAction(key);
    return item;
}

void MainWindow::buildMenus() {
    namespace name = objectNames::mainWindow;
    fileMenu = menuBar()->addMenu(QStringLiteral("Файл"));
    fileMenu->setObjectName(name::fileMenu);
    scanMenu = menuBar()->addMenu(QStringLiteral("Сканирование"));
    scanMenu->setObjectName(name::scanMenu);
    helpMenu = menuBar()->addMenu(QStringLiteral("Справка"));
    helpMenu->setObjectName(name::helpMenu);
    // Stands outside the menu bar and is opened by a right click on the list, but is filled from
    // the same table.
    listMenu = new QMenu(this);
    listMenu->setObjectName(name::listMenu);

    // The menus must exist before this loop, which reaches them through the table's member
    // pointers. Items are appended in table order, so moving an entry moves its menu item as well.
    for (const Command& command : commands()) {
        QMenu* menu = this->*command.menu;
        if (command.separatorBefore)
            menu->addSeparator();
        this->*command.item = addMenuItem(menu, command);
    }
    // Matches the hidden stop button: the window starts in the state that
    // setScanningIndicators(false) sets.
    stopItem->setVisible(false);
}

// Start-up: every step guarded; an error skips the rest and the window still opens.
void MainWindow::startUp(const Locations& locations) {
    runSilently([&] {
        // A location passed in wins; an empty one means the folder of the running program here,
        // and the platform's configuration folder further down.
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
        // Needs both folders, so it follows them. This path is for reading; saving is given the
        // two folders again and does not use it.
        settingsPath_ = settingsReadPath(programFolder_, userConfigFolder_);
        // The current values go in as the second argument and the result replaces them.
        remembered_ = LoadSettings(settingsPath_, remembered_);
    });
}

// Closing saves the settings and ends at once. When they cannot be written the error
// report shows it and the window stays open.
void MainWindow::saveSettingsAndExit() {
    SaveSettingsBesideProgram(programFolder_, userConfigFolder_, remembered_);
    ProcessExit::now(0);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The close is refused first, since the process normally ends inside saveSettingsAndExit. If
    // that fails with an error, control comes back here and the window is still there with its
    // contents.
    event->ignore();
    runCommand(this, [this] { saveSettingsAndExit(); });
}

// Any of the three may be null; the command that would open it then does nothing.
void MainWindow::setWindows(QDialog* about, QDialog* internetScan, QDialog* folderScan) {
    aboutWindow_ = about;
    internetScanWindow_ = internetScan;
    folderScanWindow_ = folderScan;
}

QString MainWindow::statusText() const {
    return statusLabel_->text();
}

// A scan window started while a run yields would change the lists under it.
void MainWindow::openScanWindow(QDialog* window) {
    if (window && !collector_.isRunning())
        window->exec();
}

void MainWindow::loadDocuments(const QStringList& paths) {
    runCommand(this, [&] {
        // Paths with other extensions are skipped without a message. A document that fails with an
        // exception ends the loop, so the paths after it are not tried.
        for (const QString& path : paths) {
            if (acceptedExtension(path))
                LoadDocument(mainText_, path);
        }
    });
}

// Any URL is welcome while dragging, and the sorting happens on the drop: dropEvent keeps local
// files, then loadDocuments checks extensions. A web link can thus be dropped but adds nothing.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    // Answered before loading starts, so the drop is already accepted whatever happens to the
    // documents.
    event->acceptProposedAction();
    loadDocuments(paths);
}

void MainWindow::runFromToolbar(void (MainWindow::*command)()) {
    runCommand(this, [this, command] {
        // The hover has left the button's hint in the status bar; clearing it lets the command
        // start with an empty line.
        setStatusText({});
        (this->*command)();
    });
}

void MainWindow::openInternetScan() {
    runCommand(this, [this] { openScanWindow(internetScanWindow_); });
}
void MainWindow::openFolderScan() {
    runCommand(this, [this] { openScanWindow(folderScanWindow_); });
}
void MainWindow::openDocument() {
    runSilently([this] {
        // The chosen path goes straight to LoadDocument, without the extension check that dropped
        // files pass through.
        const auto chosen = FileDialog::getOpenFileName(
            this, QStringLiteral("Открыть"), QStringLiteral("Files (*.txt *.rtf *.htm *html *.xml)"));
        if (chosen)
            LoadDocument(mainText_, chosen->path);
    });
}
void MainWindow::saveAddresses() {
    runCommand(this, [this] { exportAddresses(); });
}
void MainWindow::quit() {
    runCommand(this, [] { ProcessExit::now(0); });
}
void MainWindow::startScan() {
    runCommand(this, [this] { collector_.RunExtraction(mainText_.plainText()); });
}
void MainWindow::stopScan() {
    runCommand(this, [this] { collector_.StopExtraction(); });
}
// Shared by the menus, the toolbar button and the Delete key. It names no row: the collector works
// with the one syncSelection last gave it.
void MainWindow::deleteAddress() {
    runCommand(this, [this] { collector_.DeleteSelectedAddress(); });
}
void MainWindow::showHelp() {
    runCommand(this, [this] {
        const QString path = programFolder_ + QDir::separator() + QStringLiteral("Help.chm");
        // Looked up first so that an absent help file brings a clear message and the shell is not
        // asked to open it.
        if (QFileInfo(path).isFile())
            Shell::open(QUrl::fromLocalFile(path));
        else
            MessageBox::warning(this, QStringLiteral("Не найден файл помощи!"), kCaption);
    });
}
void MainWindow::openSite() {
    runCommand(this, [] { openProductSite(); });
}
void MainWindow::contactUs() {
    runCommand(this, [] { writeToSupport(); });
}
void MainWindow::showAbout() {
    runCommand(this, [this] {
        if (aboutWindow_)
            aboutWindow_->exec();
    });
}

void MainWindow::rememberClickedAddress() {
    runCommand(this, [this] { collector_.ClickAddress(); });
}

// Starts a mail to the selected address; with no row selected, nothing.
void MainWindow::mailSelectedAddress() {
    runSilently([this] {
        // The row is compared with the present number of addresses because at() requires a valid
        // index.
        if (const auto row = collector_.selectedRow(); row && *row < collector_.foundAddresses().size())
            Shell::open(QUrl(QStringLiteral("mailto:") + collector_.foundAddresses().at(*row)));
    });
}

void MainWindow::syncSelection() {
    const QModelIndexList rows = addressList->selectionModel()->selectedRows();
    // The list allows a single selected row, so the first is the only one. An empty optional tells
    // the collector that nothing is selected; the row number needs no mapping because the proxy
    // keeps the order.
    collector_.setSelectedRow(rows.isEmpty() ? std::nullopt : std::optional<qsizetype>(rows.first().row()));
}

bool MainWindow::event(QEvent* event) {
    // The status bar shows the window's own hints only, never the menus' status tips.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

// Checks run from the pane's resize through hover hints and list clicks to the Delete key.
// Returning false lets the watched widget handle the event as well, which the list needs for its
// own selection; Delete is the one event swallowed here.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (!statusLabel_) // still being built
        return QMainWindow::eventFilter(watched, event);
    const QEvent::Type type = event->type();

    if (watched == listPane && type == QEvent::Resize) {
        // Follows the pane's height alone; the width stays at 1000 and the pane clips what does
        // not fit.
        addressList->setGeometry(0, 0, kListWidth, listPane->height());
        return false;
    }

    if (type == QEvent::MouseMove || type == QEvent::Enter) {
        if (auto* button = qobject_cast<QToolButton*>(watched); button && button->parent() == toolbar) {
            // Set on moves as well as on entering, so the hint comes back if something else
            // changed the status text while the mouse stayed on the button.
            setStatusText(button->property("hint").toString());
        } else if (watched == addressList->viewport() ||
                   watched == addressList->horizontalHeader()->viewport()) {
            setStatusText({});
        } else if (auto* panel = qobject_cast<QWidget*>(watched); panel && panel != addressList) {
            // A move over a child (a separator, the counter label) is the child's: it
            // reaches the panel only because the child ignored it.
            const QPoint pos = type == QEvent::MouseMove
                                   ? static_cast<QMouseEvent*>(event)->position().toPoint()
                                   : panel->mapFromGlobal(QCursor::pos());
            // No visible child lies under the mouse, so this is bare background and no button's
            // hint applies.
            if (!panel->childAt(pos))
                setStatusText({});
        }
        return false;
    }

    if (watched == addressList->viewport()) {
        if (type == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = addressList->indexAt(mouse->position().toPoint());
            if (!index.isValid()) {
                // A press on the empty part of the list leaves no row selected.
                addressList->clearSelection();
                return false;
            }
            // Selects the row under the mouse before the context menu opens, so that its delete
            // command acts on the row the user pointed at. A left press is left to the view's own
            // selection.
            if (mouse->button() == Qt::RightButton) {
                addressList->setCurrentIndex(index);
                addressList->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                                 QItemSelectionModel::Rows);
            }
            return false;
        }
        if (type == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // By the time of the release, the press has changed the selection and syncSelection
            // has passed it on, so the collector already knows the clicked row.
            rememberClickedAddress();
            return false;
        }
        if (type == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The first press of the double click has already selected the row, or cleared the
            // selection on empty space, in which case no mail is started.
            mailSelectedAddress();
            return false;
        }
    }

    if (watched == addressList && type == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        deleteAddress();
        // Swallowed so that the table does not handle the same key press again.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ExtractionHooks
void MainWindow::setScanningIndicators(bool on) {
    // Buttons and menu items switch together: during a scan stop is shown and start hidden,
    // afterwards the reverse. The overlapping toolbar places depend on this.
    stopButton->setVisible(on);
    startButton->setVisible(!on);
    stopItem->setVisible(on);
    startItem->setVisible(!on);
}
void MainWindow::setStatusText(const QString& text) {
    statusLabel_->setText(text);
}
void MainWindow::setCounterLabel(const QString& text) {
    counterLabel->setText(text);
}
void MainWindow::clearMainText() {
    mainText_.clear();
}
void MainWindow::warningBox(const QString& text, const QString& caption) {
    MessageBox::warning(this, text, caption);
}
bool MainWindow::questionBox(const QString& text, const QString& caption) {
    return MessageBox::question(this, text, caption);
}
// Handles pending events before returning, so a click, a shortcut or a close can run a whole
// command inside this call. Code that yields must not count on shared lists or buffers being
// unchanged afterwards; exportAddresses works on copies and holds saving_ for that reason.
void MainWindow::yield() {
    QCoreApplication::processEvents();
}

// The found addresses as a plain list or an HTML page.
void MainWindow::exportAddresses() {
    // A save reached from one of this one's own yields would empty the buffer under it.
    if (saving_)
        return;
    if (collector_.foundAddresses().isEmpty()) {
        MessageBox::warning(this, QStringLiteral("Внимание!Список Email пуст!"));
        return;
    }
    // Set after the check for an empty list, whose early return comes before the guard that would
    // clear it.
    saving_ = true;
    // Clears the flag on every way out: a cancelled dialog, an exception while exporting, or the
    // normal end. A flag left set would make later saves return at once.
    const struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{saving_};

    // Both lists as they stand now: a command run from a yield below (a new run, a
    // delete) must not change what this save writes.
    const QStringList rows = collector_.foundAddresses();
    // The found addresses fill the buffer that the text export writes, while this list goes to the
    // HTML export along with the buffer's row count. Both are copied with no yield in between, so
    // they show the same moment.
    const QStringList listed = collector_.listedAddresses();
    exportBuffer_.clear();
    exportBuffer_.reserve(rows.size());
    for (const QString& row : rows) {
        // One yield per row keeps the window painting and reacting while a long list is copied.
        yield();
        exportBuffer_.append(row);
    }

    const auto chosen = FileDialog::getSaveFileName(this, QStringLiteral("Сохранить как"),
                                                    ExportDialogFilters(), saveFilter_, saveFileName_);
    if (!chosen)
        return;
    // The filter picked in the dialog decides the format, whatever extension was typed; the path
    // is then passed through WithExportExtension for that format.
    const ExportFormat format = ExportFormatOfFilter(chosen->filter);
    const QString path = WithExportExtension(chosen->path, format);
    // Kept for the next save dialog, which offers them first. A cancel returns earlier and leaves
    // the previous values, while an export that fails below still leaves the new ones.
    saveFilter_ = chosen->filter;
    saveFileName_ = path;
    if (format == ExportFormat::Html)
        ExportHtml(path, listed, exportBuffer_.size());
    else
        ExportText(path, exportBuffer_);
    // Reached when the export returned without an exception. The saving flag stays set until this
    // box is closed.
    MessageBox::information(this, QStringLiteral("Успешно сохранено!"));
}
