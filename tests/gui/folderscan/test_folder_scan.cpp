/*
 * Runs the folder scan without a window: the listing of documents, the text of the folder field,
 * and the whole run. Recording hooks play the window: the run asks them for the folder and reports
 * file names, status, warnings and its start and end to them. Document text passes through a
 * `MainText`, and the addresses found are appended to an `AddressCollector`, whose rows the tests
 * compare. A hook called at each yield lets a test change things while the run is under way.
 */
#include "QuietHooks.h"
#include "TestSupport.h"
#include "base/Error.h"
#include "gui/addresses/AddressCollector.h"
#include "gui/common/ErrorText.h"
#include "gui/export/AddressExport.h"
#include "gui/folderscan/FolderScan.h"
#include "gui/intake/MainText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace ravelin;
using ravelin::test::writeAll;

namespace {

// A main window that shows nothing but keeps its counter label.
struct NullExtractionHooks : test::QuietExtractionHooks {
    QString counter;
    void setCounterLabel(const QString& text) override { counter = text; }
};

// The folder window as the scan sees it.
struct RecordingHooks : FolderScanHooks {
    QString dir;
    // Starts with a row and, below, an old count, so that a test can tell a list that was cleared
    // from one never touched, and a status left alone from one set anew.
    QStringList files{QStringLiteral("left from before")};
    QString status = QStringLiteral("Найдено файлов: 7");
    QStringList warnings;
    QString selected; // the row selected after listing
    // Keeps each change in order: {true, false} means switched on once and off once, and an empty
    // list means the run never got that far.
    std::vector<bool> indicators;
    // Called from inside the run, so it may change `dir` between two documents. Left empty, a
    // yield does nothing.
    std::function<void()> onYield;

    QString folder() const override { return dir; }
    void setFiles(const QStringList& names) override { files = names; }
    // `value(0)` yields an empty string for an empty list, where `at(0)` would be out of range.
    void selectFirstFile() override { selected = files.value(0); }
    void setStatusText(const QString& text) override { status = text; }
    void setRunIndicators(bool running) override { indicators.push_back(running); }
    void warningBox(const QString& text) override { warnings << text; }
    void yield() override {
        if (onYield)
            onYield();
    }
};

// A failed assertion returns from this helper only; the calling test carries on with the failure
// recorded.
void makeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes = {}) {
    ASSERT_TRUE(writeAll(dir.filePath(name), bytes)) << name.toStdString();
}

QString withSeparator(const QTemporaryDir& dir) {
    return dir.path() + u'/';
}

// The order of the members matters: the collector is built from the extraction hooks, so they must
// be declared before it and outlive it.
struct FolderScanTest : ::testing::Test {
    NullExtractionHooks extractionHooks;
    AddressCollector collector{extractionHooks};
    MainText mainText;
    RecordingHooks hooks;
    QTemporaryDir dir;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        hooks.dir = withSeparator(dir);
    }
};

} // namespace

TEST(ListFolderDocuments, PatternsInOrderNamesByUpperCaseEachOnce) {
#if defined(_WIN32)
    GTEST_SKIP() << "names equal but for case and a dangling symbolic link need a POSIX file system";
#endif
    QTemporaryDir dir;
    // The names probe the patterns: `notes.doc`, `x.txt.bak` and `txt` match none. `A.Txt` and
    // `a.txt` are equal but for case, and the first stays because "A" (65) comes before "a" (97);
    // `Page.HTML` wins over `page.html` in the same way.
    for (const char* name : {"b.TXT", "a.txt", "_x.txt", ".hidden.txt", "A.Txt", "page.htm", "page.html",
                             "Page.HTML", "data.xml", "r.rtf", "notes.doc", "x.txt.bak", "txt", "listed.xml"})
        makeFile(dir, QString::fromLatin1(name));
    // A folder named like a document is not listed, and neither is the file inside it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("old.txt")));
    ASSERT_TRUE(writeAll(dir.filePath(QStringLiteral("old.txt/inner.txt")), "a@b.cc"));
    // A link to nothing is listed all the same. The test of the unreadable document relies on this
    // to get a listed name that cannot be opened.
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("gone.txt"))));

    // The listing adds to the list it is given. The row already there stays first and keeps
    // `listed.xml` out, since names are compared without regard to case.
    QStringList files{QStringLiteral("LISTED.XML")};
    ListFolderDocuments(withSeparator(dir), files);
    // Upper case decides the order, as on Windows ("_" after the letters); of names
    // equal but for case the first in code order stays.
    EXPECT_EQ(files, (QStringList{"LISTED.XML", ".hidden.txt", "A.Txt", "b.TXT", "gone.txt", "_x.txt",
                                  "r.rtf", "page.htm", "Page.HTML", "data.xml"}));
}

// A separator is added only where the path does not end in one, so "/data/mail/" and the root "/"
// do not get a second. No choice at all gives an empty text, which the scan refuses as no folder.
TEST(FolderFieldText, EndsInTheSeparatorAndCancelEmpties) {
    const QString sep = QDir::separator();
    EXPECT_EQ(FolderFieldText(std::nullopt), QString());
    EXPECT_EQ(FolderFieldText(QStringLiteral("D:")), QStringLiteral("D:") + sep);
    EXPECT_EQ(FolderFieldText(QStringLiteral("/data/mail")), QDir::toNativeSeparators("/data/mail") + sep);
    EXPECT_EQ(FolderFieldText(QStringLiteral("/data/mail/")), QDir::toNativeSeparators("/data/mail/"));
    EXPECT_EQ(FolderFieldText(QStringLiteral("/")), QString(sep));
}

// The two refusals differ in the status: without a folder the old count stays, while a folder with
// no matching document sets it to 0. Here the only file is a `.doc`, which no pattern takes, so
// its address must not turn up.
TEST_F(FolderScanTest, RefusesWithoutFolderOrDocumentsAndLeavesTheListAlone) {
    collector.AppendFoundAddress(QStringLiteral("kept@example.com"));
    makeFile(dir, QStringLiteral("letter.doc"), "a@example.com");

    hooks.dir.clear();
    RunFolderScan(hooks, mainText, collector);
    EXPECT_TRUE(hooks.files.isEmpty());
    EXPECT_EQ(hooks.status, QStringLiteral("Найдено файлов: 7")); // the previous count stays
    EXPECT_EQ(hooks.warnings, QStringList{QStringLiteral("Не выбрана папка для сканирования!")});

    hooks.dir = withSeparator(dir);
    hooks.warnings.clear();
    RunFolderScan(hooks, mainText, collector);
    EXPECT_EQ(hooks.status, QStringLiteral("Найдено файлов: 0"));
    EXPECT_EQ(hooks.warnings, QStringList{QStringLiteral("Ничего не найдено!")});

    // Checked once for both runs: neither switched the indicators on.
    EXPECT_TRUE(hooks.indicators.empty());
    EXPECT_EQ(collector.foundAddresses(), QStringList{QStringLiteral("kept@example.com")});
}

TEST_F(FolderScanTest, AppendsEveryMatchOfEveryDocumentAfterTheListTwiceWhenRunTwice) {
    makeFile(dir, QStringLiteral("b.html"), "<a href=\"mailto:Sales@shop.example\">x</a>");
    makeFile(dir, QStringLiteral("a.txt"), "ann@example.com, bob@example.com and ANN@example.com");
    collector.AppendFoundAddress(QStringLiteral("kept@example.com"));

    RunFolderScan(hooks, mainText, collector);
    // Matches keep their order in the text and their case, and repeats are not dropped: "ann" and
    // "ANN" both count. With the row kept from before, the counter reaches 1 + 3 + 1 = 5, and the
    // second run below brings the list to 9 rows.
    const QStringList once{"ann@example.com", "bob@example.com", "ANN@example.com", "Sales@shop.example"};
    EXPECT_EQ(hooks.files, (QStringList{"a.txt", "b.html"}));
    EXPECT_EQ(hooks.selected, QStringLiteral("a.txt"));
    EXPECT_EQ(hooks.status, QStringLiteral("Найдено файлов: 2"));
    EXPECT_EQ(collector.foundAddresses(), QStringList{"kept@example.com"} + once);
    EXPECT_EQ(extractionHooks.counter, QStringLiteral("Найдено адресов: 5"));
    // The main text is left holding the last document read, `b.html`.
    EXPECT_EQ(mainText.plainText(), QStringLiteral("<a href=\"mailto:Sales@shop.example\">x</a>"));
    EXPECT_EQ(hooks.indicators, (std::vector<bool>{true, false}));

    RunFolderScan(hooks, mainText, collector);
    EXPECT_EQ(collector.foundAddresses(), QStringList{"kept@example.com"} + once + once);
    EXPECT_EQ(collector.listedAddresses(), collector.foundAddresses());
}

TEST_F(FolderScanTest, UnreadableDocumentEndsTheRunKeepingWhatWasListed) {
#if defined(_WIN32)
    GTEST_SKIP()
        << "a listed name that cannot be opened is made with a dangling symbolic link, which Windows lacks";
#endif
    // The upper-case order is `a.txt`, `gone.txt`, `z.txt`: the first is read, the second fails,
    // and the third is never reached.
    makeFile(dir, QStringLiteral("a.txt"), "first@example.com");
    makeFile(dir, QStringLiteral("z.txt"), "never@example.com");
    // Root reads any file, but not one that is not there.
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("gone.txt"))));

    try {
        RunFolderScan(hooks, mainText, collector);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(ErrorText(e).contains(QStringLiteral("gone.txt"))) << ErrorText(e).toStdString();
    }
    EXPECT_EQ(collector.foundAddresses(), QStringList{QStringLiteral("first@example.com")});
    // The indicators are switched off even when the run ends in an exception.
    EXPECT_EQ(hooks.indicators, (std::vector<bool>{true, false}));
}

TEST_F(FolderScanTest, FolderChangedInMidRunServesTheRemainingNames) {
    QTemporaryDir other;
    makeFile(dir, QStringLiteral("a.txt"), "a@first.example");
    makeFile(dir, QStringLiteral("b.txt"), "b@first.example");
    makeFile(other, QStringLiteral("b.txt"), "b@other.example");
    // Waits for the first address, so the switch falls after `a.txt` has been read. The names were
    // listed before that, but the folder is asked for again with each document, so `b.txt` comes
    // from the other folder.
    hooks.onYield = [&] {
        if (!collector.foundAddresses().isEmpty())
            hooks.dir = withSeparator(other);
    };
    RunFolderScan(hooks, mainText, collector, std::chrono::milliseconds(0)); // a yield before every step
    EXPECT_EQ(collector.foundAddresses(), (QStringList{"a@first.example", "b@other.example"}));
}

TEST_F(FolderScanTest, DeleteAndHtmlPageAfterARunAgreeWithTheRowsShown) {
    makeFile(dir, QStringLiteral("a.txt"), "x@example.com y@example.com");
    makeFile(dir, QStringLiteral("b.txt"), "x@example.com z@example.com");
    collector.AppendFoundAddress(QStringLiteral("kept@example.com"));
    RunFolderScan(hooks, mainText, collector);

    // After the run the rows are kept, x, y, x, z. Deleting row 1 must take away the first x only;
    // the later one stays and moves up to row 2. A deletion by value would lose both.
    collector.setSelectedRow(1);
    collector.ClickAddress();
    collector.DeleteSelectedAddress(); // answered Yes
    const QStringList shown{"kept@example.com", "y@example.com", "x@example.com", "z@example.com"};
    ASSERT_EQ(collector.foundAddresses(), shown);
    EXPECT_EQ(collector.listedAddresses(), shown);

    const QStringList page = HtmlExportLines(collector.listedAddresses(), collector.foundAddresses().size());
    QStringList linked;
    // Only the address lines start with a link; the total line starts with a plain "<a>" and is
    // left out.
    for (const QString& line : page)
        if (line.startsWith(QStringLiteral("<a href=")))
            linked << line;
    ASSERT_EQ(linked.size(), shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i)
        EXPECT_TRUE(linked.at(i).contains(u'>' + shown.at(i) + u'<')) << linked.at(i).toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("<a>Всего: 4</a>")));
}
