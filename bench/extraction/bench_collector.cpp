// The extraction run's cost as the number of matches grows tenfold, through a hooks
// double that does nothing.
#include "BenchSupport.h"
#include "base/MemoryHints.h"
#include "gui/addresses/AddressCollector.h"

#include <QString>

#include <algorithm>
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

struct Case {
    int matches;
    int unique;
    QString text;
    double best = 1e300;
    std::size_t rows = 0;
};

void timeOnce(Case& c) {
    QuietHooks hooks;
    const double t = bench::bestOf(1, [&] {
        AddressCollector collector(hooks);
        collector.RunExtraction(c.text);
        c.rows = static_cast<std::size_t>(collector.foundAddresses().size());
    });
    c.best = std::min(c.best, t);
}

} // namespace

int main() {
    // As the program does at start-up: which memory the allocator keeps for reuse decides
    // whether a large run touches fresh pages.
    memory::tuneAllocator();
    Case small{100'000, 20'000, mainText(100'000, 20'000)};
    Case large{1'000'000, 200'000, mainText(1'000'000, 200'000)};
    // Turn about, so that both sizes meet the same load of a shared machine.
    for (int round = 0; round < 15; ++round) {
        timeOnce(small);
        timeOnce(small);
        timeOnce(large);
    }
    for (const Case* c : {&small, &large})
        std::printf("RunExtraction, %7d matches, %6d unique: %7.1f ms (%zu rows)\n", c->matches, c->unique,
                    c->best * 1e3, c->rows);
    return bench::report("RunExtraction time, 10x the matches / 1x", large.best / small.best, "<=", 12) ? 0
                                                                                                        : 1;
}
