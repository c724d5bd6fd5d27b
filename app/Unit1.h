#pragma once

#include "AddressCollector.h"
#include "ExtractionHooks.h"
#include "MainText.h"
#include "Settings.h"

#include <QMainWindow>

class QDialog;

// TForm1: the main window. It wires its controls to the extraction run, the main text
// and the other windows; the logic lives in those classes.
class TForm1 : public QMainWindow, public ravelin::ExtractionHooks {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The About, internet-scan and folder-scan windows, created after this one.
    void setWindows(QDialog* about, QDialog* internetScan, QDialog* folderScan);

    ravelin::MainText& mainText() { return mainText_; }
    ravelin::AddressCollector& collector() { return collector_; }
    ravelin::RememberedValues& remembered() { return remembered_; }
    const QString& programFolder() const { return programFolder_; }

    // The Start toolbar command: empties the status text, then runs the extraction.
    void SpeedButton4Click();

    // ExtractionHooks
    void setScanningIndicators(bool on) override;
    void setStatusText(const QString& text) override;
    void setCounterLabel(const QString& text) override;
    void clearMainText() override;
    void warningBox(const QString& text, const QString& caption) override;
    bool questionBox(const QString& text, const QString& caption) override;
    void yield() override;

private:
    ravelin::MainText mainText_;
    ravelin::AddressCollector collector_{*this};
    ravelin::RememberedValues remembered_;
    QString programFolder_;
    QDialog* form2_ = nullptr;
    QDialog* form3_ = nullptr;
    QDialog* form5_ = nullptr;
};
