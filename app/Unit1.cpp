/*
 * Hands the main text to the collector and serves its callbacks through ExtractionHooks, with this
 * window as parent of the message boxes.
 */
#include "Unit1.h"

#include "MessageBox.h"

#include <QCoreApplication>
#include <QDialog>

using namespace ravelin;

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) { setWindowTitle(QStringLiteral("Ravelin")); }

TForm1::~TForm1() = default;

// Stores plain pointers without taking ownership; they stay null until this is called.
void TForm1::setWindows(QDialog* about, QDialog* internetScan, QDialog* folderScan) {
    form2_ = about;
    form3_ = internetScan;
    form5_ = folderScan;
}

void TForm1::SpeedButton4Click() {
    setStatusText({});
    collector_.RunExtraction(mainText_.plainText());
}

void TForm1::setScanningIndicators(bool) {}
void TForm1::setStatusText(const QString&) {}
void TForm1::setCounterLabel(const QString&) {}
void TForm1::clearMainText() { mainText_.clear(); }
void TForm1::warningBox(const QString& text, const QString& caption) { MessageBox::warning(this, text, caption); }
bool TForm1::questionBox(const QString& text, const QString& caption) {
    return MessageBox::question(this, text, caption);
}
// Handles events already pending, then returns; a click among them runs its handler before the
// caller resumes.
void TForm1::yield() { QCoreApplication::processEvents(); }
