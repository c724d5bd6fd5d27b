#include "cli/Runs.h"

#include "cli/InputWalk.h"
#include "cli/Worker.h"

namespace ravelin::cli {
namespace {

// The parts a large file is cut into, read one after the other.
struct Parts final : PartPlanner {
    void split(unsigned n, std::uint64_t s) override { count = n, size = s; }
    unsigned count = 0;
    std::uint64_t size = 0;
};

// Prints the pieces of a long input as the reader hands them on.
struct Direct final : ResultSink {
    Direct(const Deliver& d, Report& r) : print(d), report(r) {}
    bool handOver(UnitResult& full) override {
        print(full, false);
        full.clear();
        report.flush(); // what a long input found so far is seen now
        carryOn();
        return !report.documentFull();
    }
    void carryOn() override {
        report.checkOutput();
        if (report.done() && MayStop())
            throw RunStopped{};
    }
    const Deliver& print;
    Report& report;
};

} // namespace

void ReadOnThisThread(const Options& options, std::uint64_t chunk, Report& report, const Deliver& deliver) {
    const WalkOptions walk{options.recursive, options.followLinks, options.maxDepth, options.include,
                           options.exclude};
    Direct direct(deliver, report);
    Worker worker(options, false, chunk, &direct, true);
    UnitResult r;
    try {
        WalkInputs(options.files, walk, [&](Input&& input, const FolderHandle* folder) {
            Parts parts;
            r.clear();
            worker.process(r, input, WorkUnit{}, &parts, folder);
            deliver(r, true);
            for (unsigned p = 1; p < parts.count && !report.done() && !report.documentFull(); ++p) {
                const bool last = p + 1 == parts.count;
                r.clear();
                worker.process(r, input, {p * chunk, last ? parts.size : (p + 1) * chunk, p, true, last});
                deliver(r, false);
            }
            // An input's addresses are seen once it is read, whatever comes after it
            // (a slow one, a pipe that has not ended).
            report.flush();
            if (report.done())
                throw RunStopped{};
        });
    } catch (const RunStopped&) {
    }
}

} // namespace ravelin::cli
