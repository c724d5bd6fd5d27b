// Open and Start on a 100 MB plain-text document, windows-1251 and UTF-8: from the call
// to LoadDocument to the final counter text, with the main text's view on screen,
// against just reading the file and decoding it to a QString. Limit: 4x.
#include "documents/TextDecoding.h"
#include "gui/addresses/AddressCollector.h"
#include "gui/addresses/ExtractionHooks.h"
#include "gui/intake/DocumentLoader.h"
#include "gui/intake/MainText.h"
#include "gui/intake/MainTextView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace ravelin;

namespace {

// Stands in for the window when AddressCollector runs: it keeps the last counter text and ignores
// or refuses everything else, so no widget work done by hooks enters the measured time.
class Hooks : public ExtractionHooks {
public:
    void setScanningIndicators(bool) override {}
    void setStatusText(const QString&) override {}
    void setCounterLabel(const QString& text) override { counter = text; }
    void clearMainText() override {}
    void warningBox(const QString&, const QString&) override {}
    bool questionBox(const QString&, const QString&) override { return false; }
    void yield() override {}
    QString counter;
};

// Russian prose with an address every few hundred lines, encoded, repeated to 100 MB.
QByteArray makeDocument(const std::function<QByteArray(const QString&)>& encode) {
    const QString line = QStringLiteral("Уважаемые коллеги, просим прислать отчёт за квартал до пятницы; "
                                        "вопросы по телефону или письмом.\r\n");
    QString text;
    // The size counts UTF-16 units, not encoded bytes. At i = 0, 300, 600 and so on an address
    // line is added too, with i in the name, so the addresses within one piece differ.
    for (int i = 0; text.size() < 1'000'000; ++i) {
        text += line;
        if (i % 300 == 0)
            text += QStringLiteral("Контакт: manager%1@example.ru\r\n").arg(i);
    }
    const QByteArray piece = encode(text);
    QByteArray bytes;
    // Whole pieces are appended, so the total passes 100,000,000 by less than one piece. This
    // reserve covers that without reallocating, and no character is cut at a seam.
    bytes.reserve(100'000'000 + piece.size());
    while (bytes.size() < 100'000'000)
        bytes += piece;
    return bytes;
}

// Gives the shortest of the runs in seconds, since a disturbance from the rest of the machine
// makes a run longer. Whatever must be reset between runs has to be done inside work, where it is
// timed too.
double bestOf(int runs, const std::function<void()>& work) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    struct Variant {
        const char* name;
        QByteArray bytes;
        std::function<QString(const QByteArray&)> decode; // the fastest decoder at hand
    };
    Variant variants[] = {
        {"UTF-8", makeDocument([](const QString& s) { return s.toUtf8(); }),
         [](const QByteArray& b) { return QString::fromUtf8(b); }},
        {"windows-1251",
         makeDocument([](const QString& s) { return QByteArray(QStringEncoder("windows-1251")(s)); }),
         [](const QByteArray& b) { return DecodeWindows1251(b); }},
    };
    bool ok = true;
    for (const auto& variant : variants) {
        const QString path = dir.filePath(QString::fromLatin1(variant.name));
        {
            // This scope closes the file, and so flushes it, before anything reads it back.
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly) || out.write(variant.bytes) != variant.bytes.size())
                return 2;
        }
        // Summing the decoded sizes keeps the decoded text in use, and the check at the end needs
        // the sum above 0.
        qsizetype sink = 0;
        const double reference = bestOf(3, [&] {
            QFile in(path);
            in.open(QIODevice::ReadOnly);
            const QByteArray bytes = in.readAll();
            const QString decoded = variant.decode(bytes);
            sink += decoded.size();
        });

        MainText mainText;
        MainTextView view(mainText);
        view.resize(800, 600);
        view.show();
        Hooks hooks;
        AddressCollector collector(hooks);
        const double measured = bestOf(3, [&] {
            // Each run starts from an empty text. The counter is emptied as well, so that a last
            // run which sets none cannot pass on the text of the run before.
            mainText.clear();
            QApplication::processEvents();
            hooks.counter.clear();
            LoadDocument(mainText, path);
            collector.RunExtraction(mainText.plainText());
            // Handles the events still pending, such as a repaint of the view, so that they count
            // in the measured time.
            QApplication::processEvents();
        });
        const double ratio = measured / reference;
        // With a reference of 0.10 s, a measured 0.40 s gives a ratio of 4.0 and still holds.
        const bool holds = ratio <= 4.0 && !hooks.counter.isEmpty() && sink > 0;
        ok = ok && holds;
        std::printf(
            "load+extract %-12s %6.1f MB: %.3f s, read+decode %.3f s, ratio %.2f (limit 4.00) %s  [%s]\n",
            variant.name, variant.bytes.size() / 1e6, measured, reference, ratio, holds ? "ok" : "FAIL",
            hooks.counter.toUtf8().constData());
    }
    return ok ? 0 : 1;
}
