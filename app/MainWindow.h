#pragma once

#include "AddressCollector.h"
#include "ExtractionHooks.h"
#include "MainText.h"
#include "Settings.h"

#include <QMainWindow>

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

// TForm1: the main window. It wires its controls to the extraction run, the main text
// and the other windows; the logic lives in those classes.
class TForm1 : public QMainWindow, public ravelin::ExtractionHooks {
    Q_OBJECT
public:
    // Where the program keeps its files. Empty fields mean the real places: the folder of
    // the executable and the per-user configuration folder. Tests point both elsewhere.
    struct Locations {
        QString programFolder;
        QString userConfigFolder;
    };

    explicit TForm1(QWidget* parent = nullptr, Locations locations = {});
    ~TForm1() override;

    // The About, internet-scan and folder-scan windows, created after this one.
    void setWindows(QDialog* about, QDialog* internetScan, QDialog* folderScan);

    ravelin::MainText& mainText() { return mainText_; }
    ravelin::AddressCollector& collector() { return collector_; }
    ravelin::RememberedValues& remembered() { return remembered_; }
    const QString& programFolder() const { return programFolder_; }
    // The settings file this run read at start-up.
    const QString& settingsPath() const { return settingsPath_; }
    QString statusText() const;

    // Commands. Toolbar buttons empty the status text first; menu items do not.
    void SpeedButton1Click(); // internet scan
    void SpeedButton2Click(); // Open
    void SpeedButton3Click(); // Save
    void SpeedButton4Click(); // Start
    void SpeedButton5Click(); // Stop
    void SpeedButton6Click(); // Help
    void SpeedButton7Click(); // About
    void SpeedButton8Click(); // Delete the selected address
    void N2Click();           // "Сканирование в интернете"
    void N3Click();           // "Сканирование папки"
    void N4Click();           // "Открыть"
    void N5Click();           // "Сохранить"
    void N6Click();           // "Выйти": ends at once, settings not written
    void N8Click();           // "Начать"
    void N9Click();           // "Остановить"
    void N11Click();          // "Справка..."
    void N12Click();          // "Сайт"
    void N13Click();          // "Связаться с нами"
    void N14Click();          // "О программе"
    void N15Click();          // context menu "Удалить"

    // The list's events: a left click remembers the selected address; a double click
    // starts a mail to it; the Delete key, with any modifier, deletes it.
    void ListView1Click();
    void ListView1DblClick();
    void ListView1KeyDown();

    // Help: the help file beside the program, or a warning when it is missing.
    void Help();

    // Loads the dropped files with an accepted extension, in order.
    void FormDropFiles(const QStringList& paths);

    // ExtractionHooks
    void setScanningIndicators(bool on) override;
    void setStatusText(const QString& text) override;
    void setCounterLabel(const QString& text) override;
    void clearMainText() override;
    void warningBox(const QString& text, const QString& caption) override;
    bool questionBox(const QString& text, const QString& caption) override;
    void yield() override;

    // Controls, by their names.
    QFrame* Panel1 = nullptr; // toolbar
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QFrame* Bevel1 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton8 = nullptr;
    QFrame* Bevel2 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QToolButton* SpeedButton7 = nullptr;
    QFrame* Panel5 = nullptr; // work area
    QSplitter* Splitter1 = nullptr;
    QWidget* Panel3 = nullptr; // left pane, clips the list
    QTableView* ListView1 = nullptr;
    QWidget* Panel4 = nullptr; // right pane
    ravelin::MainTextView* Memo1 = nullptr;
    QFrame* Panel2 = nullptr; // counter bar
    QLabel* find = nullptr;
    QStatusBar* st3 = nullptr;
    QMenu* PopupMenu1 = nullptr;

    // Main menu items, in order. The shortcuts live on window-wide actions, so that they
    // work while an item is hidden.
    QMenu* N1 = nullptr; // "Файл"
    QAction* N2 = nullptr;
    QAction* N3 = nullptr;
    QAction* N4 = nullptr;
    QAction* N5 = nullptr;
    QAction* N6 = nullptr;
    QMenu* N7 = nullptr; // "Сканирование"
    QAction* N8 = nullptr;
    QAction* N9 = nullptr;
    QMenu* N10 = nullptr; // "Справка"
    QAction* N11 = nullptr;
    QAction* N12 = nullptr;
    QAction* N13 = nullptr;
    QAction* N14 = nullptr;
    QAction* N15 = nullptr; // PopupMenu1's "Удалить"

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate(const Locations& locations);
    void FormClose();
    void buildToolbar();
    void buildWorkArea();
    void buildMenus();
    QAction* addMenuItem(QMenu* menu, const QString& text, const QString& icon, const QKeySequence& shortcut,
                         void (TForm1::*handler)());
    QToolButton* addButton(const QString& name, const QString& icon, int left, int width, const QString& hint,
                           void (TForm1::*handler)());
    void syncSelection();
    void Open();
    void openScanWindow(QDialog* window);

    void Save();
    // The export buffer: a copy of the found-address list taken at the start of a save.
    QStringList ListEmails;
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
    QDialog* form2_ = nullptr;
    QDialog* form3_ = nullptr;
    QDialog* form5_ = nullptr;
};
