#pragma once

#include "InternetScan.h"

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

// TForm3: the internet scan window, shown modally from the main window. It wires its
// controls to ravelin::InternetScan and keeps the link list for the program's life.
class TForm3 : public QDialog, private ravelin::InternetScanHooks {
    Q_OBJECT
public:
    TForm3(QWidget* owner, InternetScanHost host);
    ~TForm3() override;

    // The opening steps, then the modal loop.
    int exec() override;
    // Every road out of the window ends here; while the scan runs it only asks.
    void done(int result) override;

    void Button1Click();      // RunInternetScan
    void SpeedButton1Click(); // load the link list

    // Replaces the rows of urls_list; each row keeps the bytes its request sends.
    void setLinks(const QList<ravelin::Link>& links);

    ravelin::InternetScan& scan() { return scan_; }

    QGroupBox* GroupBox1;
    QLabel* Image1;
    QLabel* Image3;
    QRadioButton* url_item;
    QLineEdit* Edit1;
    QRadioButton* urls_item;
    QListWidget* urls_list;
    QToolButton* SpeedButton1;
    QPushButton* Button1;
    QProgressBar* pro;
    QStatusBar* st5;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormClose();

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
