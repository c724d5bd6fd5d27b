#pragma once

#include "FolderScan.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStatusBar;
class TForm1;

// TForm5: the folder scan window, shown modally from the main window. It keeps its
// folder and file list from one opening to the next; the scan itself is RunFolderScan.
class TForm5 : public QDialog, private ravelin::FolderScanHooks {
    Q_OBJECT
public:
    explicit TForm5(TForm1& main);

    // "...": choose the folder.
    void cClick();
    // "Начать": scan the folder's documents.
    void startClick();

    void reject() override;

private:
    // FolderScanHooks
    QString folder() const override;
    void setFiles(const QStringList& names) override;
    void selectFirstFile() override;
    void setStatusText(const QString& text) override;
    void setRunIndicators(bool running) override;
    void warningBox(const QString& text) override;
    void yield() override;

    TForm1& main_;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* dir = nullptr;
    QPushButton* c = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QListWidget* Files = nullptr;
    QPushButton* start = nullptr;
    QLabel* Label3 = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* find = nullptr;
    bool running_ = false;
};
