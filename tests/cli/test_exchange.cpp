// The exchange that keeps the threads' results in the walk's order, on fake tasks: each
// result names its input (and part), so that the output's order can be read off it.
#include "cli/Exchange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ravelin::cli {
namespace {

// A reader that does no reading. A name tells it what to do:
//  "fail…"      a result with a failure message, as an unreadable file gives;
//  "parts…"     cut into three parts, as a large plain-text file is;
//  "pieces…"    two pieces handed over before the result, as a long input's are;
//  "slow…"      takes a while, so that the inputs after it are done first;
//  "dir…"       (a folder) three entries "<dir>/a", "<dir>/b", "<dir>/c";
//  "baddir…"    (a folder) a listing that fails.
std::atomic<int> gReads{0}; // inputs and parts read, in all

class FakeTasks final : public TaskReader {
public:
    explicit FakeTasks(ResultSink& pieces) : pieces_(pieces) {}

    void read(UnitResult& r, const Input& input, const WorkUnit& unit, PartPlanner& split,
              const FolderHandle*) override {
        ++gReads;
        const std::string& name = input.shown;
        if (!input.error.empty()) {
            r.messages.push_back({input.error, true});
            return;
        }
        if (name.starts_with("slow"))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (name.starts_with("fail")) {
            r.messages.push_back({name + ": cannot be read", true});
            return;
        }
        if (name.starts_with("pieces")) {
            for (const char* piece : {"#1", "#2"}) {
                r.addresses = name + piece;
                pieces_.handOver(r);
            }
        }
        if (name.starts_with("parts") && !unit.split)
            split.split(3, 3);
        r.addresses = name;
        if (unit.split) {
            r.addresses += '/';
            r.addresses += std::to_string(unit.part);
        }
    }

    FolderListing list(const PendingFolder& folder) override {
        if (folder.bytes.starts_with("baddir"))
            throw std::runtime_error("cannot be listed");
        FolderListing listing;
        for (const char* entry : {"/a", "/b", "/c"})
            listing.entries.push_back({Input{{}, 0, folder.bytes + entry, false, {}}, nullptr});
        return listing;
    }

private:
    ResultSink& pieces_;
};

std::vector<WalkEntry> Operands(const std::vector<std::string>& names) {
    std::vector<WalkEntry> entries;
    for (const std::string& name : names) {
        WalkEntry e;
        e.input.shown = name;
        if (name.find("dir") != std::string::npos)
            e.folder = std::make_unique<PendingFolder>(PendingFolder{name, name, {}, 0});
        entries.push_back(std::move(e));
    }
    return entries;
}

// Runs the exchange on `jobs` threads and returns what the output got, in its order: each
// result's name (or message), "+" before one that begins an input. With `stopAfter`, the
// output stops the run once it has that many.
std::vector<std::string> RunExchange(const std::vector<std::string>& names, unsigned jobs,
                                     std::size_t stopAfter = ~std::size_t{0}) {
    Exchange exchange(Operands(names));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < jobs; ++t)
        threads.emplace_back([&] {
            ServeTasks(exchange, 1, [](ResultSink& pieces) { return std::make_unique<FakeTasks>(pieces); });
        });
    std::vector<std::string> got;
    std::vector<Exchange::Ready> ready;
    std::vector<std::vector<Node>> printed;
    while (got.size() < stopAfter && exchange.collect(ready, printed)) {
        for (const Exchange::Ready& r : ready) {
            const std::string what =
                r.result->messages.empty() ? r.result->addresses : r.result->messages[0].text;
            got.push_back((r.first ? "+" : "") + what);
            r.result->clear();
        }
    }
    exchange.stop();
    for (std::thread& t : threads)
        t.join();
    return got;
}

std::vector<std::string> Names(const char* prefix, int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        names.push_back(prefix + std::to_string(i));
    return names;
}

std::vector<std::string> Begun(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& n : names)
        out.push_back('+' + n);
    return out;
}

// Whatever the number of threads against the number of inputs, and however long each
// takes, the output gets every result once, in input order.
TEST(Exchange, KeepsTheOrderOfTheInputs) {
    std::vector<std::string> mixed;
    for (int i = 0; i < 60; ++i)
        mixed.push_back((i % 7 == 0 ? "slow" : "file") + std::to_string(i));
    const struct {
        std::vector<std::string> names;
        unsigned jobs;
    } cases[] = {
        {{"one"}, 1}, {{"one"}, 4}, {Names("file", 3), 8}, {Names("file", 500), 1}, {Names("file", 500), 4},
        {mixed, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunExchange(c.names, c.jobs), Begun(c.names))
            << c.names.size() << " inputs, " << c.jobs << " threads";
}

// A folder's entries come in its place; the parts of a large file and the pieces handed
// over while it is read come in order. An input is counted once, by its first part's
// result, which comes after that part's pieces.
TEST(Exchange, PutsFoldersPartsAndPiecesInPlace) {
    const std::vector<std::string> want = {
        "+first",  "+dir1/a",  "+dir1/b",  "+dir1/c", "+parts", "parts/1",
        "parts/2", "pieces#1", "pieces#2", "+pieces", "+last",
    };
    for (const unsigned jobs : {1u, 2u, 5u})
        EXPECT_EQ(RunExchange({"first", "dir1", "parts", "pieces", "last"}, jobs), want)
            << jobs << " threads";
}

// A task that fails, reading or listing, gives its message in its place, and the run goes on.
TEST(Exchange, AFailureTakesItsPlace) {
    const std::vector<std::string> want = {"+before", "+fail1: cannot be read", "+baddir2: cannot be listed",
                                           "+after"};
    for (const unsigned jobs : {1u, 3u})
        EXPECT_EQ(RunExchange({"before", "fail1", "baddir2", "after"}, jobs), want) << jobs << " threads";
}

// The output ends the run part way: the threads stop taking tasks and end, and what was
// printed is the beginning of the inputs, in order.
TEST(Exchange, StopsPartWay) {
    const std::vector<std::string> names = Names("slow", 200);
    for (const unsigned jobs : {1u, 4u}) {
        gReads = 0;
        const std::vector<std::string> got = RunExchange(names, jobs, 5);
        // The threads finish the few inputs they hold, and take no more.
        EXPECT_LT(gReads, 100) << jobs << " threads";
        ASSERT_GE(got.size(), 5u);
        ASSERT_LT(got.size(), names.size());
        const std::vector<std::string> all = Begun(names);
        EXPECT_EQ(got, std::vector<std::string>(all.begin(),
                                                all.begin() + static_cast<std::ptrdiff_t>(got.size())));
    }
}

} // namespace
} // namespace ravelin::cli
