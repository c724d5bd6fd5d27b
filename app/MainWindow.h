#pragma once

#include "gui/addresses/AddressCollector.h"
#include "gui/addresses/ExtractionHooks.h"
#include "gui/common/Settings.h"
#include "gui/intake/MainText.h"

#include <QMainWindow>

#include <span>

class QAction;
class QDialog;
class QFrame;
class QLabel;
class QMenu;
class QSplitter;
class QStatusBar;
class QTableView;
class QToolButton;

namespace ravelin {
class MainTextView;
}

// Object names: Windows UI automation shows them as automation ids, so they keep their old spellings.
namespace objectNames::mainWindow {
inline constexpr auto window = "Form1";
inline constexpr auto background = "Form1Background";
inline constexpr auto toolbar = "Panel1";
inline constexpr auto internetScanButton = "SpeedButton1";
inline constexpr auto openButton = "SpeedButton2";
inline constexpr auto saveButton = "SpeedButton3";
inline constexpr auto startButton = "SpeedButton4";
inline constexpr auto stopButton = "SpeedButton5";
inline constexpr auto helpButton = "SpeedButton6";
inline constexpr auto aboutButton = "SpeedButton7";
inline constexpr auto deleteButton = "SpeedButton8";
inline constexpr auto scanGroupSeparator = "Bevel1";
inline constexpr auto helpGroupSeparator = "Bevel2";
inline constexpr auto workArea = "Panel5";
inline constexpr auto splitter = "Splitter1";
inline constexpr auto listPane = "Panel3";
inline constexpr auto addressList = "ListView1";
inline constexpr auto textPane = "Panel4";
inline constexpr auto mainTextView = "Memo1";
inline constexpr auto counterBar = "Panel2";
inline constexpr auto counterLabel = "find";
inline constexpr auto statusBar = "st3";
inline constexpr auto fileMenu = "N1";
inline constexpr auto internetScanItem = "N2";
inline constexpr auto folderScanItem = "N3";
inline constexpr auto openItem = "N4";
inline constexpr auto saveItem = "N5";
inline constexpr auto quitItem = "N6";
inline constexpr auto scanMenu = "N7";
inline constexpr auto startItem = "N8";
inline constexpr auto stopItem = "N9";
inline constexpr auto helpMenu = "N10";
inline constexpr auto helpItem = "N11";
inline constexpr auto siteItem = "N12";
inline constexpr auto contactItem = "N13";
inline constexpr auto aboutItem = "N14";
inline constexpr auto listMenu = "PopupMenu1";
inline constexpr auto deleteItem = "N15";
} // namespace objectNames::mainWindow

// The main window. It wires its controls to the extraction run, the main text and the
// other windows; the logic lives in those classes.
class MainWindow : public QMainWindow, public ravelin::ExtractionHooks {
    Q_OBJECT
public:
    // Where the program keeps its files. Empty fields mean the real places: the folder of
    // the executable and the per-user configuration folder. Tests point both elsewhere.
    struct Locations {
        QString programFolder;
        QString userConfigFolder;
    };

    explicit MainWindow(QWidget* parent = nullptr, Locations locations = {});
    ~MainWindow() override;

    // The About, internet-scan and folder-scan windows, created after this one.
    void setWindows(QDialog* about, QDialog* internetScan, QDialog* folderScan);

    ravelin::MainText& mainText() { return mainText_; }
    ravelin::AddressCollector& collector() { return collector_; }
    ravelin::RememberedValues& remembered() { return remembered_; }
    const QString& programFolder() const { return programFolder_; }
    // The settings file this run read at start-up.
    const QString& settingsPath() const { return settingsPath_; }
    QString statusText() const;

    // The commands, as a menu item or its shortcut runs them. Each reports its own errors.
    void openInternetScan();
    void openFolderScan();
    void openDocument(); // errors are swallowed
    void saveAddresses();
    void quit(); // ends at once, settings not written
    void startScan();
    void stopScan();
    void deleteAddress(); // the selected row, after a question; also the list's Delete key
    void showHelp();      // the help file beside the program, or a warning when it is missing
    void openSite();
    void contactUs();
    void showAbout();
    // A command as its toolbar button runs it: the status text is emptied first.
    void runFromToolbar(void (MainWindow::*command)());

    // The list's mouse: a left click remembers the selected address; a double click
    // starts a mail to it.
    void rememberClickedAddress();
    void mailSelectedAddress();

    // Loads the dropped files with an accepted extension, in order.
    void loadDocuments(const QStringList& paths);

    // ExtractionHooks
    void setScanningIndicators(bool on) override;
    void setStatusText(const QString& text) override;
    void setCounterLabel(const QString& text) override;
    void clearMainText() override;
    void warningBox(const QString& text, const QString& caption) override;
    bool questionBox(const QString& text, const QString& caption) override;
    void yield() override;

    // Controls. The status bar is QMainWindow's statusBar().
    QFrame* toolbar = nullptr;
    QToolButton* internetScanButton = nullptr;
    QToolButton* openButton = nullptr;
    QToolButton* saveButton = nullptr;
    QFrame* scanGroupSeparator = nullptr;
    QToolButton* startButton = nullptr;
    QToolButton* stopButton = nullptr; // stands in Start's place during a run
    QToolButton* deleteButton = nullptr;
    QFrame* helpGroupSeparator = nullptr;
    QToolButton* helpButton = nullptr;
    QToolButton* aboutButton = nullptr;
    QFrame* workArea = nullptr;
    QSplitter* splitter = nullptr;
    QWidget* listPane = nullptr; // clips the list
    QTableView* addressList = nullptr;
    QWidget* textPane = nullptr;
    ravelin::MainTextView* mainTextView = nullptr;
    QFrame* counterBar = nullptr;
    QLabel* counterLabel = nullptr;

    // Menus and their items, in order. The shortcuts live on window-wide actions, so that
    // they work while an item is hidden.
    QMenu* fileMenu = nullptr;
    QAction* internetScanItem = nullptr;
    QAction* folderScanItem = nullptr;
    QAction* openItem = nullptr;
    QAction* saveItem = nullptr;
    QAction* quitItem = nullptr;
    QMenu* scanMenu = nullptr;
    QAction* startItem = nullptr;
    QAction* stopItem = nullptr;
    QMenu* helpMenu = nullptr;
    QAction* helpItem = nullptr;
    QAction* siteItem = nullptr;
    QAction* contactItem = nullptr;
    QAction* aboutItem = nullptr;
    QMenu* listMenu = nullptr; // the list's context menu
    QAction* deleteItem = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // One command: its menu item and, when it has one, its toolbar button.
    struct Command;
    static std::span<const Command> commands();
    void startUp(const Locations& locations);
    void saveSettingsAndExit();
    void buildToolbar();
    QToolButton* addButton(const Command& command);
    QFrame* addToolbarSeparator(const char* name, int left);
    void buildWorkArea();
    void buildMenus();
    QAction* addMenuItem(QMenu* menu, const Command& command);
    void syncSelection();
    void openScanWindow(QDialog* window);

    void exportAddresses();
    // The export buffer: a copy of the found-address list taken at the start of a save.
    QStringList exportBuffer_;
    // What the save dialog offers next: the filter entry and file name chosen last.
    QString saveFilter_;
    QString saveFileName_;
    bool saving_ = false;

    ravelin::MainText mainText_;
    ravelin::AddressCollector collector_{*this};
    ravelin::RememberedValues remembered_;
    QString programFolder_;
    QString userConfigFolder_;
    QString settingsPath_;
    QLabel* statusLabel_ = nullptr;
    QDialog* aboutWindow_ = nullptr;
    QDialog* internetScanWindow_ = nullptr;
    QDialog* folderScanWindow_ = nullptr;
};
