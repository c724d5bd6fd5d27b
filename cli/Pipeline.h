#pragma once

#include "cli/CliOptions.h"
#include "cli/Report.h"

namespace ravelin::cli {

// Walks the inputs the options name and reads them on `jobs` threads (0: one per core)
// while the walk goes on, handing the results to `report` in input order, as a single
// thread would. A plain-text file larger than two chunks (4 blocks) is read in parts of a
// chunk, cut where no address can cross, so that its addresses are printed as they are
// found; with more than one thread its parts are read at once. So are the results of
// one file or archive, in pieces of a bounded size, whatever it holds.
// Once the report is done (the output failed, or -q found an address) nothing more is
// read. True when threads were still reading then: they are left to run, and the process
// must end with std::_Exit, without running the destructors of what they use.
bool RunPipeline(const Options& options, Report& report);

} // namespace ravelin::cli
