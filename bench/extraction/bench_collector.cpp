// The extraction run's cost as the number of matches grows tenfold, through a hooks
// double that does nothing.
#include "AddressCollector.h"
#include "BenchSupport.h"

#include <QString>

#include <cstdio>

using namespace ravelin;

namespace {

class QuietHooks : public ExtractionHooks {
public:
    void setScanningIndicators(bool) override {}
    void setStatusText(const QString&) override {}
    void setCounterLabel(const QString&) override {}
    void clearMainText() override {}
    void warningBox(const QString&, const QString&) override {}
    bool questionBox(const QString&, const QString&) override { return false; }
    void yield() override {}
};

// `matches` addresses, `unique` of them distinct; repeats come back in other letter cases.
QString mainText(int matches, int unique) {
    QString text;
    text.reserve(static_cast<qsizetype>(matches) * 36);
    for (int i = 0; i < matches; ++i) {
        const int id = i % unique;
        QString address = QStringLiteral("user.%1@host%2.example.org").arg(id).arg(id % 97);
        if (i >= unique)
            address = (i / unique) % 2 ? address.toUpper() : address.replace(0, 1, QLatin1Char('U'));
        text += QStringLiteral("Contact: ") + address + QStringLiteral(",\n");
    }
    return text;
}

double timeRun(int matches, int unique, int rounds) {
    const QString text = mainText(matches, unique);
    QuietHooks hooks;
    std::size_t rows = 0;
    const double t = bench::bestOf(rounds, [&] {
        AddressCollector collector(hooks);
        collector.RunExtraction(text);
        rows = static_cast<std::size_t>(collector.foundAddresses().size());
    });
    std::printf("RunExtraction, %7d matches, %6d unique: %7.1f ms (%zu rows)\n", matches, unique, t * 1e3,
                rows);
    return t;
}

} // namespace

int main() {
    const double small = timeRun(100'000, 20'000, 15);
    const double large = timeRun(1'000'000, 200'000, 4);
    return bench::report("RunExtraction time, 10x the matches / 1x", large / small, "<=", 12) ? 0 : 1;
}
