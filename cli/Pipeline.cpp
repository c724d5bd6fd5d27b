#include "cli/Pipeline.h"

#include "cli/Progress.h"
#include "cli/Runs.h"
#include "documents/FileAccess.h"

#include <algorithm>
#include <thread>

namespace ravelin::cli {

bool RunPipeline(const Options& options, Report& report) {
    const unsigned jobs = options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    const std::uint64_t chunk = std::uint64_t{4} * options.block;
    Progress progress(options.progress && IsTerminal(stderr), IsPipe(stdout));
    // The progress line is cleared before anything else reaches the terminal, output or
    // message, and no longer looked after once the run is over.
    struct ClearLine {
        Report& report;
        ClearLine(Report& r, Progress& p) : report(r) { report.setBeforeWrite(&Progress::clearFor, &p); }
        ~ClearLine() { report.setBeforeWrite(nullptr, nullptr); }
    } clearLine(report, progress);
    std::uint64_t found = 0;
    const Deliver deliver = [&](const UnitResult& r, bool firstPart) {
        report.add(r);
        found += r.matches.size() + r.counted;
        progress.add(firstPart ? 1 : 0, r.bytes, found);
        progress.show(report.written());
    };
    // One thread reads each input as the walk finds it, unless the progress display
    // needs the main thread free.
    if (jobs <= 1 && !progress.enabled()) {
        ReadOnThisThread(options, chunk, report, deliver);
        return false;
    }
    return ReadOnThreads(options, jobs, chunk, report, progress, deliver);
}

} // namespace ravelin::cli
