#include "cli/Runs.h"

#include "base/MemoryHints.h"
#include "cli/Exchange.h"
#include "cli/InputWalk.h"
#include "cli/Worker.h"

#include <memory>
#include <thread>
#include <vector>

namespace ravelin::cli {
namespace {

// A worker thread's tasks, done by the reader of files and the folder walk.
class WorkerTasks final : public TaskReader {
public:
    WorkerTasks(const Options& options, const WalkOptions& walk, bool readAhead, std::uint64_t chunk,
                ResultSink& pieces)
        : worker_(options, readAhead, chunk, &pieces, false), walk_(walk) {}
    void read(UnitResult& r, const Input& input, const WorkUnit& unit, PartPlanner& split,
              const FolderHandle* folder) override {
        worker_.process(r, input, unit, &split, folder);
    }
    FolderListing list(const PendingFolder& folder) override { return ListFolder(folder, walk_); }

private:
    Worker worker_;
    const WalkOptions& walk_;
};

// Stops and joins the threads however the run ends, an exception from the output included.
// When the output ends the run early, they are let go instead: one may be blocked reading
// a pipe or a slow file that will not matter, and the process ends without them.
struct Threads {
    Exchange& exchange;
    std::vector<std::thread> threads;
    bool letGo = false;
    ~Threads() {
        exchange.stop();
        for (std::thread& t : threads)
            if (t.joinable())
                letGo ? t.detach() : t.join();
    }
};

} // namespace

bool ReadOnThreads(const Options& options, unsigned jobs, std::uint64_t chunk, Report& report,
                   Progress& progress, const Deliver& deliver) {
    // What the threads share lives on the heap: when the output ends the run early, the
    // threads are let go, and it must outlive this function for as long as they run.
    struct Shared {
        Shared(const Options& o)
            : walk{o.recursive, o.followLinks, o.maxDepth, o.include, o.exclude},
              exchange(ListOperands(o.files, walk)) {}
        WalkOptions walk;
        Exchange exchange;
    };
    auto shared = std::make_unique<Shared>(options);
    Exchange& exchange = shared->exchange;
    const bool readAhead = jobs > 1;
    auto work = [&options, readAhead, chunk, s = shared.get()] {
        memory::growThreadHeap(std::size_t{4} << 20);
        ServeTasks(s->exchange, chunk, [&](ResultSink& pieces) {
            return std::make_unique<WorkerTasks>(options, s->walk, readAhead, chunk, pieces);
        });
    };
    Threads threads{exchange, {}};
    threads.threads.reserve(jobs);
    for (unsigned t = 0; t < jobs; ++t)
        threads.threads.emplace_back(work);
    std::vector<Exchange::Ready> ready;
    std::vector<std::vector<Node>> printed;
    constexpr std::size_t kSpareRoom = std::size_t{1} << 20;
    while (!report.done()) {
        printed.clear();
        if (!exchange.collect(ready, printed))
            break;
        if (ready.empty()) {
            report.checkOutput();
            progress.show(report.written());
        }
        for (Exchange::Ready& r : ready) {
            if (!report.done())
                deliver(*r.result, r.first);
            // Cleared for reuse here rather than under the lock; one grown large is let go.
            UnitResult& u = *r.result;
            if (u.addresses.capacity() > kSpareRoom || u.documentNames.capacity() > kSpareRoom ||
                u.matches.capacity() * sizeof(UnitResult::Match) > kSpareRoom)
                r.result.reset();
            else
                u.clear();
        }
        // What was ready is seen now, not when the buffer fills: the next input may be slow.
        report.flush();
    }
    threads.letGo = report.done();
    if (threads.letGo)
        shared.release(); // still used by the threads let go, until the process ends
    return threads.letGo;
}

} // namespace ravelin::cli
