#pragma once

#include "gui/folderscan/FolderScan.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStatusBar;

namespace ravelin {
class AddressCollector;
class MainText;
} // namespace ravelin

// Object names: Windows UI automation shows them as automation ids, so they keep their old spellings.
namespace objectNames::folderScanWindow {
inline constexpr auto folderPicture = "Image1";
inline constexpr auto instructions = "Label1";
inline constexpr auto folderCaption = "Label2";
inline constexpr auto folderField = "dir";
inline constexpr auto chooseFolderButton = "c";
inline constexpr auto fileGroup = "GroupBox1";
inline constexpr auto fileList = "Files";
inline constexpr auto startButton = "start";
inline constexpr auto runningLabel = "Label3";
inline constexpr auto counterLabel = "find";
} // namespace objectNames::folderScanWindow

// The folder scan window, shown modally from the main window. It keeps its
// folder and file list from one opening to the next; the scan itself is RunFolderScan.
class FolderScanWindow : public QDialog, private ravelin::FolderScanHooks {
    Q_OBJECT
public:
    // The scan loads each document into `mainText` and appends its addresses to `collector`.
    FolderScanWindow(QWidget* owner, ravelin::MainText& mainText, ravelin::AddressCollector& collector);

    // "...": choose the folder.
    void chooseFolder();
    // "Начать": scan the folder's documents.
    void startScan();

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // FolderScanHooks
    QString folder() const override;
    void setFiles(const QStringList& names) override;
    void selectFirstFile() override;
    void setStatusText(const QString& text) override;
    void setRunIndicators(bool running) override;
    void warningBox(const QString& text) override;
    void yield() override;

    ravelin::MainText& mainText_;
    ravelin::AddressCollector& collector_;
    QLabel* folderPicture = nullptr;
    QLabel* instructions = nullptr;
    QLabel* folderCaption = nullptr;
    QLineEdit* folderField = nullptr;
    QPushButton* chooseFolderButton = nullptr;
    QGroupBox* fileGroup = nullptr;
    QListWidget* fileList = nullptr;
    QPushButton* startButton = nullptr;
    QLabel* runningLabel = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* counterLabel = nullptr;
    bool running_ = false;
    bool closeRequested_ = false;
};
