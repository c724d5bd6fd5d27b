#pragma once

#include "FolderScan.h"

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

// TForm5: the folder scan window, shown modally from the main window. It keeps its
// folder and file list from one opening to the next; the scan itself is RunFolderScan.
class TForm5 : public QDialog, private ravelin::FolderScanHooks {
    Q_OBJECT
public:
    // The scan loads each document into `mainText` and appends its addresses to `collector`.
    TForm5(QWidget* owner, ravelin::MainText& mainText, ravelin::AddressCollector& collector);

    // "...": choose the folder.
    void cClick();
    // "Начать": scan the folder's documents.
    void startClick();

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
    bool closeRequested_ = false;
};
