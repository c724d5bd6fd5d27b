#include "HostileSupport.h"
#include "TestSupport.h"
#include "base/Error.h"
#include "gui/addresses/AddressCollector.h"
#include "gui/common/ErrorText.h"
#include "gui/folderscan/FolderScan.h"
#include "gui/intake/MainText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

using namespace ravelin;
using namespace std::chrono_literals;

namespace {

struct FolderWindow : FolderScanHooks {
    QString dir;
    QStringList files;
    QStringList warnings;
    std::vector<bool> indicators;
    std::function<void()> onYield;

    QString folder() const override { return dir; }
    void setFiles(const QStringList& names) override { files = names; }
    void selectFirstFile() override {}
    void setStatusText(const QString&) override {}
    void setRunIndicators(bool running) override { indicators.push_back(running); }
    void warningBox(const QString& text) override { warnings << text; }
    void yield() override {
        if (onYield)
            onYield();
    }
};

struct HostileFolders : ::testing::Test {
    test::QuietHooks extractionHooks;
    AddressCollector collector{extractionHooks};
    MainText mainText;
    FolderWindow window;
    QTemporaryDir dir;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        window.dir = dir.path() + u'/';
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    void make(const QString& name, const QByteArray& bytes) {
        ASSERT_TRUE(test::writeAll(path(name), bytes)) << name.toStdString();
    }
    // Runs the scan; the error's message, or empty when it ended well.
    QString run() {
        try {
            RunFolderScan(window, mainText, collector, 0ms);
        } catch (const Error& e) {
            return ErrorText(e);
        }
        return {};
    }
};

} // namespace

// Names that trip up quoting, encodings and command lines are read like any other.
TEST_F(HostileFolders, AwkwardNamesAreScannedLikeAnyOther) {
    const QStringList names = {
        QStringLiteral("with  two spaces .txt"),
#if !defined(_WIN32) // Windows allows neither quotes nor wildcards in names
        QStringLiteral("\"quoted\".txt"),
#endif
        QStringLiteral("it's.txt"),
        QStringLiteral("Письмо директору.txt"),
        QStringLiteral("-starts-with-dash.txt"),
        QStringLiteral("100% #1 &;$(x).txt"),
        QStringLiteral("ends in dot..txt"),
        QStringLiteral("\u00e9\u0301 \U0001F4E7.txt"),
        QStringLiteral(" leading space.txt"),
#if !defined(_WIN32)
        QStringLiteral("*?.txt"),
#endif
    };
    QStringList expected;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString address = QStringLiteral("n%1@names.example").arg(i);
        make(names[i], address.toUtf8());
        expected << address;
    }
    EXPECT_EQ(run(), QString());
    EXPECT_EQ(window.files.size(), names.size());
    QStringList found = collector.foundAddresses();
    found.sort();
    expected.sort();
    EXPECT_EQ(found, expected);
}

// Whatever goes wrong with one document ends the run with an error naming it; what was
// found before stays, and the window is restored. Nothing waits forever.
TEST_F(HostileFolders, ADocumentThatCannotBeReadEndsTheRunKeepingWhatWasFound) {
    struct Case {
        const char* what;
        std::function<void(HostileFolders&)> before; // after the first document was scanned
    } cases[] = {
        {"vanished", [](HostileFolders& t) { QFile::remove(t.path("b.txt")); }},
        {"replaced by a folder",
         [](HostileFolders& t) {
             QFile::remove(t.path("b.txt"));
             QDir(t.dir.path()).mkdir("b.txt");
         }},
    // Windows has no named pipes or devices in the file system, and its links are
    // shortcut files that read like any other.
#if !defined(_WIN32)
        {"replaced by a link to itself",
         [](HostileFolders& t) {
             QFile::remove(t.path("b.txt"));
             QFile::link(t.path("b.txt"), t.path("b.txt"));
         }},
        {"replaced by a pipe nobody writes to",
         [](HostileFolders& t) {
             QFile::remove(t.path("b.txt"));
             ::mkfifo(QFile::encodeName(t.path("b.txt")).constData(), 0644);
         }},
        {"replaced by a link to an endless device",
         [](HostileFolders& t) {
             QFile::remove(t.path("b.txt"));
             QFile::link(QStringLiteral("/dev/zero"), t.path("b.txt"));
         }},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir fresh;
        dir.swap(fresh);
        window = FolderWindow{};
        window.dir = dir.path() + u'/';
        collector.setSelectedRow(std::nullopt);
        const qsizetype before = collector.foundAddresses().size();
        make("a.txt", "first@example.com");
        make("b.txt", "second@example.com");
        make("c.txt", "third@example.com");
        bool done = false;
        window.onYield = [&] {
            if (!done && collector.foundAddresses().size() > before) {
                done = true;
                c.before(*this);
            }
        };
        QString error;
        const auto time = test::timed([&] { error = run(); });
        EXPECT_LT(time, 10s);
        EXPECT_TRUE(error.contains(QStringLiteral("b.txt"))) << error.toStdString();
        EXPECT_EQ(collector.foundAddresses().mid(before), QStringList{QStringLiteral("first@example.com")});
        EXPECT_EQ(window.indicators, (std::vector<bool>{true, false}));
    }
}

// A folder of many documents: listed and scanned in time that grows with their number.
TEST_F(HostileFolders, TwentyThousandDocumentsAreScannedInLinearTime) {
#if defined(_WIN32)
    GTEST_SKIP() << "under Wine, making and removing 25,000 files takes many minutes; the scan's growth is "
                    "measured on Linux";
#endif
    const int counts[] = {5'000, 20'000};
    std::chrono::milliseconds times[2];
    for (int round = 0; round < 2; ++round) {
        QTemporaryDir fresh;
        dir.swap(fresh);
        window.dir = dir.path() + u'/';
        for (int i = 0; i < counts[round]; ++i)
            make(QStringLiteral("doc%1.txt").arg(i, 5, 10, QLatin1Char('0')),
                 QStringLiteral("to u%1@example.com").arg(i).toUtf8());
        // The better of two scans, so that a busy moment of the machine does not count.
        times[round] = std::chrono::milliseconds::max();
        for (int scan = 0; scan < 2; ++scan) {
            const qsizetype before = collector.foundAddresses().size();
            times[round] =
                std::min(times[round], test::timed([&] { RunFolderScan(window, mainText, collector); }));
            const QStringList found = collector.foundAddresses().mid(before);
            ASSERT_EQ(found.size(), counts[round]);
            EXPECT_EQ(found.first(), QStringLiteral("u0@example.com"));
            EXPECT_EQ(found.last(), QStringLiteral("u%1@example.com").arg(counts[round] - 1));
        }
    }
    std::printf("%d documents: %lld ms, %d documents: %lld ms\n", counts[0], qint64(times[0].count()),
                counts[1], qint64(times[1].count()));
    // Four times the documents: room for a loaded machine, none for quadratic growth (16).
    EXPECT_LT(double(times[1].count() + 1) / double(times[0].count() + 1), 10.0);
}
