#pragma once

#include "gui/internetscan/InternetScan.h"

#include <QDialog>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QToolButton;

namespace ravelin {
class MainText;
struct RememberedValues;
} // namespace ravelin

// What the internet-scan window uses of the program around it.
struct InternetScanHost {
    ravelin::MainText& mainText;           // where pages are loaded and appended
    ravelin::RememberedValues& remembered; // the last address and mode
    std::function<void()> startCommand;    // the main window's Start toolbar command
};

// The internet scan window, shown modally from the main window. It wires its
// controls to ravelin::InternetScan and keeps the link list for the program's life.
class InternetScanWindow : public QDialog, private ravelin::InternetScanHooks {
    Q_OBJECT
public:
    InternetScanWindow(QWidget* owner, InternetScanHost host);
    ~InternetScanWindow() override;

    // The opening steps, then the modal loop.
    int exec() override;
    // Every road out of the window ends here; while the scan runs it only asks.
    void done(int result) override;

    void runScan();      // the scan button: RunInternetScan
    void openLinkList(); // the "..." button: load the link list from a file

    // Replaces the rows of the link list; each row keeps the bytes its request sends.
    void setLinks(const QList<ravelin::Link>& links);

    ravelin::InternetScan& scan() { return scan_; }

    QGroupBox* modeGroup;
    QLabel* addressPicture;
    QLabel* linkListPicture;
    QRadioButton* addressOption;
    QLineEdit* addressField;
    QRadioButton* linkListOption;
    QListWidget* linkList;
    QToolButton* openLinkListButton;
    QPushButton* scanButton;
    QProgressBar* progress;
    QStatusBar* statusBar;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rememberValues();

    // InternetScanHooks
    bool singleAddressMode() override;
    bool linkListMode() override;
    QString address() override;
    qsizetype linkCount() override;
    ravelin::Link link(qsizetype row) override;
    void selectLink(qsizetype row) override;
    void setScanButtonEnabled(bool enabled) override;
    void setProgressVisible(bool visible) override;
    void setProgressMaximum(qsizetype maximum) override;
    void setProgressPosition(qsizetype position) override;
    qsizetype progressPosition() override;
    void warningBox(const QString& text) override;
    void loadPage(const QByteArray& body) override;
    void appendToMainText(const QString& text) override;
    void startCommand() override;
    void requestClose() override;
    void yield() override;

    InternetScanHost host_;
    ravelin::InternetScan scan_;
    bool scanning_ = false;
    bool closeRequested_ = false;
};
