#pragma once

#include "cli/CliOptions.h"
#include "cli/Progress.h"
#include "cli/Report.h"
#include "matcher/UnitResult.h"

#include <cstdint>
#include <functional>

namespace ravelin::cli {

// The two ways a run reads its inputs; RunPipeline (Pipeline.h) picks one. Both hand the
// results to `deliver` in input order, as a single thread reading them would, `firstPart`
// set for the result that begins an input. `chunk`: the size of the parts a large
// plain-text file is read in.
using Deliver = std::function<void(const UnitResult& result, bool firstPart)>;

// Reads each input on this thread as the walk finds it. A large file is read in parts
// here too, one after the other, so that what it holds is printed as it is found rather
// than kept to its end; so are the pieces of a result, as the reader hands them on.
void ReadOnThisThread(const Options& options, std::uint64_t chunk, Report& report, const Deliver& deliver);

// `jobs` threads list folders and read files, through the Exchange (Exchange.h); this
// thread prints. True when the report ended the run early and the threads were let go
// still reading (see RunPipeline).
bool ReadOnThreads(const Options& options, unsigned jobs, std::uint64_t chunk, Report& report,
                   Progress& progress, const Deliver& deliver);

} // namespace ravelin::cli
