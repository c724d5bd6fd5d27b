#pragma once

#include "CliOptions.h"
#include "InputWalk.h"
#include "Report.h"

#include <cstdint>
#include <vector>

namespace ravelin::cli {

// One piece of work: a whole input, or a part of one large file.
struct WorkUnit {
    std::size_t input = 0;
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    unsigned part = 0;
    bool split = false;
    bool lastPart = true;
};

// Cuts the inputs into pieces of work: a file larger than two `chunk`s is read in parts
// of about `chunk` bytes, cut where no address can cross, when more than one thread reads.
std::vector<WorkUnit> PlanWork(const std::vector<Input>& inputs, std::uint64_t chunk, unsigned jobs);

// Reads every input on `jobs` threads (0: one per core) and hands the results to
// `report` in input order, as a single thread would.
void RunPipeline(const Options& options, const std::vector<Input>& inputs, Report& report);

} // namespace ravelin::cli
