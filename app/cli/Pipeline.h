#pragma once

#include "CliOptions.h"
#include "InputWalk.h"
#include "Report.h"

#include <cstdint>
#include <vector>

namespace ravelin::cli {

// One piece of work: a whole input, or a part of one large file (`input` is then the
// input's number).
struct WorkUnit {
    std::size_t input = 0;
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    unsigned part = 0;
    bool split = false;
    bool lastPart = true;
};

// Walks the inputs the options name and reads them on `jobs` threads (0: one per core)
// while the walk goes on, handing the results to `report` in input order, as a single
// thread would. A plain-text file larger than two chunks (4 blocks) is read in parts of a
// chunk, cut where no address can cross, so that its addresses are printed as they are
// found; with more than one thread its parts are read at once.
void RunPipeline(const Options& options, Report& report);

} // namespace ravelin::cli
