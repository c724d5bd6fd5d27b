// The link-list run over 1,000 pages of 100 KB from a local nginx, with every page
// appended to a main text, against curl's command-line client fetching the same URLs one
// after another in one process. Also the time of the last 100 links against the first
// 100, which stays near 1 while appending is linear.
#include "NginxServer.h"
#include "base/MemoryHints.h"
#include "gui/intake/MainText.h"
#include "gui/internetscan/InternetScan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace ravelin;
using Clock = std::chrono::steady_clock;

namespace {

// The check on the first and last 100 links indexes the append times at 99 and kPages - 101, so
// this must stay at 101 or more.
constexpr int kPages = 1000;
constexpr int kPageBytes = 100 * 1024;
constexpr int kRounds = 5;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A link-list run with nothing but the main text behind it.
class BenchHooks : public InternetScanHooks {
public:
    explicit BenchHooks(QStringList links) : links_(std::move(links)) {}

    // These two answers choose the link-list run, so address() has nothing to give.
    bool singleAddressMode() override { return false; }
    bool linkListMode() override { return true; }
    QString address() override { return {}; }
    qsizetype linkCount() override { return links_.size(); }
    Link link(qsizetype row) override { return {links_[row], links_[row].toUtf8()}; }
    void selectLink(qsizetype) override {}
    void setScanButtonEnabled(bool) override {}
    void setProgressVisible(bool) override {}
    void setProgressMaximum(qsizetype) override {}
    void setProgressPosition(qsizetype position) override { position_ = position; }
    qsizetype progressPosition() override { return position_; }
    // No box is shown: the text is kept, and main takes a non-empty failure as a failed run.
    void warningBox(const QString& text) override { failure = text; }
    void loadPage(const QByteArray&) override {}
    void appendToMainText(const QString& text) override {
        mainText.append(text);
        // Taken after the append, so each time includes the cost of adding that page to the text.
        appended.push_back(Clock::now());
    }
    void startCommand() override {}
    void requestClose() override {}
    void yield() override { QCoreApplication::processEvents(); }

    MainText mainText;
    std::vector<Clock::time_point> appended;
    QString failure;

private:
    QStringList links_;
    qsizetype position_ = 0;
};

// Builds page n at exactly kPageBytes bytes, with one address a line. The line and page numbers
// make each address differ from the others.
QByteArray page(int n) {
    QByteArray bytes;
    bytes.reserve(kPageBytes);
    int line = 0;
    // Stopping 100 bytes early leaves room for one more whole line. With three-digit pages and
    // four-digit line numbers a line takes 60 bytes, so the size ends at 102,359 at most and the
    // padding below stays positive.
    while (bytes.size() < kPageBytes - 100) {
        ++line;
        bytes += "<p>Page " + QByteArray::number(n) + ", line " + QByteArray::number(line) +
                 ": write to person" + QByteArray::number(line) + "@site" + QByteArray::number(n) +
                 ".qq</p>\r\n";
    }
    bytes += QByteArray(kPageBytes - bytes.size(), ' ');
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    // As the program does at start-up.
    memory::tuneAllocator();
    QCoreApplication app(argc, argv);
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (!test::NginxServer::available() || curl.isEmpty()) {
        std::printf("bench_internet: needs nginx and curl; skipped\n");
        // Returns 0, so a machine without these tools does not count as a failure.
        return 0;
    }
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("www"));
    QStringList links;
    for (int i = 0; i < kPages; ++i) {
        QFile file(dir.filePath(QStringLiteral("www/p%1.html").arg(i)));
        if (!file.open(QIODevice::WriteOnly) || file.write(page(i)) != kPageBytes) {
            std::printf("bench_internet: cannot write the pages\n");
            return 1;
        }
    }
    test::NginxServer nginx(dir.path(), dir.filePath(QStringLiteral("www")));
    if (!nginx.ready()) {
        std::printf("bench_internet: nginx did not start\n");
        return 1;
    }
    // The links need the server's port, so they are built once it is ready.
    for (int i = 0; i < kPages; ++i)
        links.append(QStringLiteral("http://127.0.0.1:%1/p%2.html").arg(nginx.port()).arg(i));

    double best = 1e9, reference = 1e9, fetchOnly = 1e9, lastVsFirst = 0;
    // The three measurements take turns in each round, so a slow spell of the machine is less
    // likely to fall on one side alone.
    for (int round = 0; round < kRounds; ++round) {
        // curl's command-line client: the same URLs, one after another, in one process.
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        // The clock starts before the process does, so curl's start-up counts in its time.
        const auto curlStart = Clock::now();
        // Without --fail an HTTP error page would count as a successful transfer.
        process.start(curl, QStringList{QStringLiteral("-s"), QStringLiteral("--fail")} + links);
        // -1 waits without a limit; Qt's default gives up after 30 seconds.
        process.waitForFinished(-1);
        reference = std::min(reference, seconds(Clock::now() - curlStart));
        if (process.exitCode() != 0) {
            std::printf("bench_internet: curl failed (%d)\n", process.exitCode());
            return 1;
        }

        // The link client alone, the pages thrown away: the share of the run that is HTTP.
        {
            LinkClient client;
            const auto fetchStart = Clock::now();
            for (const QString& link : links)
                if (!client.get(link).body)
                    return 1;
            fetchOnly = std::min(fetchOnly, seconds(Clock::now() - fetchStart));
        }

        // Each round gets a new main text; otherwise later rounds would append to an ever longer
        // one.
        BenchHooks hooks(links);
        InternetScan scan(hooks);
        const auto start = Clock::now();
        scan.RunInternetScan();
        const double elapsed = seconds(Clock::now() - start);
        // A run counts only when no warning came and the number of appends is that of the pages;
        // the indexes below rely on the full count.
        if (!hooks.failure.isEmpty() || hooks.appended.size() != size_t(kPages)) {
            std::printf("bench_internet: the run failed: %s\n", qPrintable(hooks.failure));
            return 1;
        }
        if (elapsed < best) {
            best = elapsed;
            // Both spans cover 100 pages: the first from the start to entry 99, the last from
            // entry 899 to entry 999. They come from the fastest round, so the ratio belongs to
            // the time reported.
            const double first = seconds(hooks.appended[99] - start);
            const double last = seconds(hooks.appended[kPages - 1] - hooks.appended[kPages - 101]);
            lastVsFirst = last / first;
        }
    }
    std::printf("link-list run, %d pages of %d KB: %.3f s (best of %d)\n", kPages, kPageBytes / 1024, best,
                kRounds);
    std::printf("curl command line, same URLs in one process: %.3f s (best of %d)\n", reference, kRounds);
    std::printf("link client alone, pages thrown away: %.3f s (best of %d)\n", fetchOnly, kRounds);
    // Only this ratio and the one below decide the exit status; the time of the link client alone
    // is just printed.
    const bool holds = best / reference <= 2.0;
    const bool flat = lastVsFirst <= 1.5;
    std::printf("ratio run/curl: %.2f (limit 2.00) %s\n", best / reference, holds ? "ok" : "DOES NOT HOLD");
    std::printf("ratio last 100 links / first 100 links: %.2f (limit 1.50) %s\n", lastVsFirst,
                flat ? "ok" : "DOES NOT HOLD");
    return holds && flat ? 0 : 1;
}
