// Start on a text giving 1,000,000 matches (200,000 unique addresses) with the real main
// window on screen, from the click to the final counter text, against the same run
// against a hooks double that only handles pending events when it yields. Limit: 3x.
// Then scrolling the full list: the time per page step.
#include "app/MainWindow.h"
#include "gui/addresses/AddressCollector.h"
#include "gui/addresses/ExtractionHooks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace ravelin;

namespace {

// The same event handling as the window's yield, without the window.
class HooksDouble : public ExtractionHooks {
public:
    QString counter;
    void setScanningIndicators(bool) override {}
    void setStatusText(const QString&) override {}
    void setCounterLabel(const QString& text) override { counter = text; }
    void clearMainText() override {}
    void warningBox(const QString&, const QString&) override {}
    bool questionBox(const QString&, const QString&) override { return false; }
    void yield() override { QCoreApplication::processEvents(); }
};

QString buildText(int matches, int unique) {
    QString text;
    text.reserve(matches * 26);
    for (int i = 0; i < matches; ++i) {
        // Each address comes back every `unique` matches, in another letter case.
        const int n = i % unique;
        text += (i / unique) % 2 ? QStringLiteral("User%1@Example.com ").arg(n)
                                 : QStringLiteral("user%1@example.com ").arg(n);
    }
    return text;
}

double seconds(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    constexpr int kMatches = 1'000'000;
    constexpr int kUnique = 200'000;
    const QString text = buildText(kMatches, kUnique);
    const QString expected = QStringLiteral("Найдено адресов: %1").arg(kUnique);

    // Best of three for each, alternating, so that neither side gets a warmer machine.
    double reference = 1e9, window = 1e9;
    QTemporaryDir settings;
    MainWindow mainWindow(nullptr, {settings.path(), settings.path()});
    mainWindow.show();
    QApplication::processEvents();
    mainWindow.mainText().setPlainText(text);
    for (int round = 0; round < 3; ++round) {
        HooksDouble hooks;
        AddressCollector collector(hooks);
        QElapsedTimer timer;
        timer.start();
        collector.RunExtraction(text);
        reference = std::min(reference, seconds(timer));
        if (hooks.counter != expected) {
            std::printf("hooks double: unexpected counter \"%s\"\n", qPrintable(hooks.counter));
            return 1;
        }

        timer.restart();
        mainWindow.runFromToolbar(&MainWindow::startScan);
        QApplication::processEvents(); // the list and the counter painted
        window = std::min(window, seconds(timer));
        if (mainWindow.counterLabel->text() != expected) {
            std::printf("window: unexpected counter \"%s\"\n", qPrintable(mainWindow.counterLabel->text()));
            return 1;
        }
    }
    const double ratio = window / reference;
    const bool holds = ratio <= 3.0;
    std::printf("start on 1,000,000 matches (200,000 unique): hooks double %.3f s, main window %.3f s, "
                "ratio %.2f (limit 3.00) %s\n",
                reference, window, ratio, holds ? "ok" : "FAIL");

    // Scrolling: page steps through the whole list, each painted.
    QScrollBar* bar = mainWindow.addressList->verticalScrollBar();
    constexpr int kSteps = 200;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i <= kSteps; ++i) {
        bar->setValue(static_cast<int>(static_cast<qint64>(bar->maximum()) * i / kSteps));
        mainWindow.addressList->viewport()->repaint();
    }
    const double perStep = seconds(timer) / (kSteps + 1) * 1e3;
    std::printf("scrolling %d rows: %.2f ms per painted step\n", kUnique, perStep);
    return holds ? 0 : 1;
}
