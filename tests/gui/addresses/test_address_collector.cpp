#include "gui/addresses/AddressCollector.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>
#include <ostream>

using namespace ravelin;

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Records every hook call as one line; the yield runs whatever the test gives it.
class RecordingHooks : public ExtractionHooks {
public:
    QStringList events;
    bool answer = true;
    int yields = 0;
    std::function<void()> onYield;

    void setScanningIndicators(bool on) override { events << (on ? "scanning on" : "scanning off"); }
    void setStatusText(const QString& text) override { events << "status " + text; }
    void setCounterLabel(const QString& text) override { events << "counter " + text; }
    void clearMainText() override { events << "clear main text"; }
    void warningBox(const QString& text, const QString& caption) override {
        events << "warning " + text + " | " + caption;
    }
    bool questionBox(const QString& text, const QString& caption) override {
        events << "question " + text + " | " + caption;
        return answer;
    }
    void yield() override {
        ++yields;
        if (onYield)
            onYield();
    }
    // The events without the yields' count, from the given one on.
    QStringList since(qsizetype from) const { return events.mid(from); }
};

const QString kThree = QStringLiteral("Пишите: user@example.com, User@Example.COM и info@example.com.");

class Collector : public ::testing::Test {
protected:
    RecordingHooks hooks;
    AddressCollector collector{hooks};
    void SetUp() override { collector.setYieldInterval(std::chrono::milliseconds(0)); }
};

} // namespace

TEST_F(Collector, RunListsEachAddressOnceKeepingTheFirstSpelling) {
    collector.RunExtraction(kThree);
    EXPECT_EQ(collector.foundAddresses(), (QStringList{"user@example.com", "info@example.com"}));
    EXPECT_EQ(collector.listedAddresses(), collector.foundAddresses());
    EXPECT_EQ(collector.rawMatches(),
              (QStringList{"user@example.com", "User@Example.COM", "info@example.com"}));
    EXPECT_EQ(hooks.events,
              (QStringList{"status Найдено адресов:", "scanning on", "counter Найдено адресов: 1",
                           "scanning off", "counter Найдено адресов: 2"}));
    // One yield per raw match while de-duplicating, one before the first row.
    EXPECT_EQ(hooks.yields, 4);
    EXPECT_FALSE(collector.isScanning());
    EXPECT_EQ(collector.model().rowCount(), 2);

    // A new run replaces the list.
    collector.RunExtraction(QStringLiteral("a@b.c"));
    EXPECT_EQ(collector.foundAddresses(), QStringList{"a@b.c"});
    EXPECT_EQ(hooks.events.mid(hooks.events.size() - 2),
              (QStringList{"counter Найдено адресов: 1", "scanning off"}));
}

// Enough addresses for the seen-set to grow many times and for its copies to fill
// several blocks, one address longer than a block, all against a plain reference.
TEST_F(Collector, LargeRunMatchesAPlainDeDuplication) {
    QString text;
    const QString longLocal(1'200'000, QLatin1Char('q'));
    text += longLocal + QStringLiteral("@long.example.org; ");
    for (int i = 0; i < 120'000; ++i) {
        const int id = (i * 7919) % 45'000;
        QString address = QStringLiteral("person.%1@mail%2.example.net").arg(id).arg(id % 31);
        if (i % 3 == 1)
            address = address.toUpper();
        text += address + (i % 2 ? QStringLiteral(", ") : QStringLiteral("\n"));
    }
    text += longLocal.toUpper() + QStringLiteral("@LONG.example.org");

    QStringList expected;
    QSet<QString> seen;
    for (const QString& match : ExtractAddressStrings(QStringView(text)))
        if (!seen.contains(match.toLower())) {
            seen.insert(match.toLower());
            expected.append(match);
        }
    ASSERT_EQ(expected.size(), 45'001);

    collector.RunExtraction(text);
    EXPECT_EQ(collector.foundAddresses(), expected);
    EXPECT_EQ(collector.listedAddresses(), expected);
    EXPECT_EQ(collector.rawMatches().size(), 120'002);
}

// The run keeps its text for the raw match list; once the main text is replaced it lets
// go of it (a large document would otherwise stay in memory twice), not before the run ends.
TEST_F(Collector, TheRunsTextIsLetGoWhenTheMainTextIsReplaced) {
    QString text = kThree;
    text.append(u' '); // a buffer of its own, so that sharing shows
    collector.RunExtraction(text);
    EXPECT_FALSE(text.isDetached()) << "the run keeps it";
    collector.MainTextReplaced();
    EXPECT_TRUE(text.isDetached());
    EXPECT_TRUE(collector.rawMatches().isEmpty());
    EXPECT_EQ(collector.foundAddresses(), (QStringList{"user@example.com", "info@example.com"}));

    bool keptDuringTheRun = false;
    hooks.onYield = [&] {
        collector.MainTextReplaced();
        keptDuringTheRun = !text.isDetached();
    };
    collector.RunExtraction(text);
    EXPECT_TRUE(keptDuringTheRun);
    EXPECT_TRUE(text.isDetached());
    EXPECT_EQ(collector.foundAddresses(), (QStringList{"user@example.com", "info@example.com"}));
}

TEST_F(Collector, NothingFoundWarnsAndClearsTheMainText) {
    collector.RunExtraction(kThree);
    hooks.events.clear();
    collector.RunExtraction(QStringLiteral("admin@intranet, x@y"));
    EXPECT_EQ(hooks.events,
              (QStringList{"status Найдено адресов:", "scanning on", "scanning off", "clear main text",
                           "counter Найдено адресов: 0", "warning Адреса Email не найдены! | Ravelin"}));
    EXPECT_TRUE(collector.foundAddresses().isEmpty());
    EXPECT_TRUE(collector.listedAddresses().isEmpty());
    EXPECT_TRUE(collector.rawMatches().isEmpty());

    // The main text is empty now: Start changes nothing, not even the status text.
    hooks.events.clear();
    collector.RunExtraction(QString());
    EXPECT_TRUE(hooks.events.isEmpty());
}

TEST_F(Collector, StopInTheMiddleStillListsEverything) {
    hooks.onYield = [&] {
        if (hooks.yields == 2)
            collector.StopExtraction();
    };
    collector.RunExtraction(kThree);
    EXPECT_EQ(hooks.yields, 2); // no yield once the scanning state is off
    EXPECT_EQ(collector.foundAddresses(), (QStringList{"user@example.com", "info@example.com"}));
    EXPECT_EQ(hooks.events.last(), "counter Найдено адресов: 2");
    EXPECT_EQ(hooks.events.count("scanning off"), 1);
}

TEST_F(Collector, YieldsAreThrottled) {
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("user%1@example.com ").arg(i % 5000);
    collector.setYieldInterval(std::chrono::milliseconds(10));
    collector.RunExtraction(text);
    EXPECT_EQ(collector.foundAddresses().size(), 5000);
    EXPECT_GE(hooks.yields, 1); // the first chance always yields, so Stop stays reachable
    EXPECT_LT(hooks.yields, 1000);

    // A Stop in the first yield still takes effect.
    hooks.yields = 0;
    hooks.onYield = [&] { collector.StopExtraction(); };
    collector.RunExtraction(text);
    EXPECT_EQ(hooks.yields, 1);
    EXPECT_EQ(collector.foundAddresses().size(), 5000);
}

// Commands reaching the collector through a yield must not disturb the pass under way:
// a second Start and a delete are ignored, a folder-scan row waits for the end.
TEST_F(Collector, CommandsFromInsideAYieldDoNotCorruptTheRun) {
    QString mainText = kThree;
    collector.setSelectedRow(0);
    collector.AppendFoundAddress(QStringLiteral("old@example.com"));
    collector.ClickAddress();
    hooks.events.clear();
    hooks.onYield = [&] {
        if (hooks.yields != 2)
            return;
        mainText = QStringLiteral("other@example.org"); // the main text may change under the run
        collector.RunExtraction(mainText);
        collector.DeleteSelectedAddress();
        collector.AppendFoundAddress(QStringLiteral("folder@example.net"));
        EXPECT_TRUE(collector.isRunning());
    };
    collector.RunExtraction(mainText);
    EXPECT_FALSE(collector.isRunning());
    const QStringList expected{"user@example.com", "info@example.com", "folder@example.net"};
    EXPECT_EQ(collector.foundAddresses(), expected);
    EXPECT_EQ(collector.listedAddresses(), expected);
    EXPECT_EQ(hooks.events.filter("question").size() + hooks.events.filter("warning").size(), 0);
    EXPECT_EQ(hooks.events.count("status Найдено адресов:"), 1);
    EXPECT_EQ(hooks.events.last(), "counter Найдено адресов: 3");
}

TEST_F(Collector, DeleteAsksAndRemovesTheSelectedRowFromBothLists) {
    struct Step {
        const char* what;
        bool click;                   // left-click row 1 first
        std::optional<qsizetype> row; // selection when deleting
        bool answer;
        QStringList events;
        QStringList rows;
    };
    const QString question = "question Вы уверены, что хотите удалить выбранные Email адреса? | Ravelin";
    const QStringList all{"user@example.com", "info@example.com"};
    const std::vector<Step> steps = {
        {"right click only",
         false,
         1,
         true,
         {"warning Внимание!Выберите Email,которые вы хотите удалить! | Ravelin"},
         all},
        {"answer No", true, 1, false, {question}, all},
        {"answer Yes", true, 1, true, {question, "counter Найдено адресов: 1"}, {"user@example.com"}},
        {"no selection", true, std::nullopt, true, {question, "counter Найдено адресов: 2"}, all},
    };
    for (const Step& step : steps) {
        RecordingHooks h;
        AddressCollector c(h);
        c.RunExtraction(kThree);
        if (step.click) {
            c.setSelectedRow(1);
            c.ClickAddress();
        }
        c.setSelectedRow(step.row);
        h.answer = step.answer;
        const qsizetype from = h.events.size();
        c.DeleteSelectedAddress();
        EXPECT_EQ(h.since(from), step.events) << step.what;
        EXPECT_EQ(c.foundAddresses(), step.rows) << step.what;
        EXPECT_EQ(c.listedAddresses(), step.rows) << step.what;
    }
}

TEST_F(Collector, ClickedAddressOutlivesRunsAndDeletions) {
    collector.DeleteSelectedAddress();
    EXPECT_EQ(hooks.events.last(), "warning Внимание!Список Email пуст! | Ravelin");

    collector.RunExtraction(kThree);
    collector.setSelectedRow(1);
    collector.ClickAddress();
    EXPECT_EQ(collector.clickedAddress(), "info@example.com");
    collector.setSelectedRow(std::nullopt);
    collector.ClickAddress(); // a click beside the rows keeps the last value
    EXPECT_EQ(collector.clickedAddress(), "info@example.com");

    // A new run, no new click: the old clicked address lets the selected row go.
    collector.RunExtraction(QStringLiteral("a@b.c d@e.f"));
    collector.setSelectedRow(0);
    collector.DeleteSelectedAddress();
    EXPECT_EQ(collector.foundAddresses(), QStringList{"d@e.f"});
    EXPECT_EQ(collector.clickedAddress(), "info@example.com");
}

TEST_F(Collector, AppendAddsToBothListsWithoutDeDuplication) {
    collector.AppendFoundAddress(QStringLiteral("a@b.c"));
    collector.AppendFoundAddress(QStringLiteral("A@B.C"));
    EXPECT_EQ(collector.foundAddresses(), (QStringList{"a@b.c", "A@B.C"}));
    EXPECT_EQ(collector.listedAddresses(), collector.foundAddresses());
    EXPECT_EQ(hooks.events, (QStringList{"counter Найдено адресов: 1", "counter Найдено адресов: 2"}));
}
