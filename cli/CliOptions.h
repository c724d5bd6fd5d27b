#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ravelin::cli {

enum class OutputFormat { Text, Csv, Jsonl };

struct Options {
    bool unique = false;
    bool countOnly = false;
    bool countPerFile = false;
    bool withFileName = false;
    bool nulSeparated = false;
    bool recursive = false;
    bool followLinks = false;
    bool progress = true; // shown only when standard error is a terminal
    OutputFormat format = OutputFormat::Text;
    unsigned jobs = 0; // 0: one per core
    std::size_t block = std::size_t{1} << 20;
    std::uint64_t maxMemberSize = std::uint64_t{1} << 30;
    double maxRatio = 100;
    std::vector<std::string> include;
    std::vector<std::string> exclude;
    std::vector<std::string> files;

    // Line numbers and offsets cost a pass over the text; only some reports want them.
    bool needsPositions() const { return format != OutputFormat::Text; }
    // A count of every address, repeats included, needs none of them kept.
    bool countsOnly() const { return countOnly && !unique && !countPerFile; }
};

// The formats this build reads beyond plain text, for --help and the tests.
std::string ReadableFormats();

// Parses the command line into `options`. Returns -1 to go on, or the exit status when
// the run ends here (help, version, a bad option: its message already printed).
int ParseCommandLine(int argc, char** argv, Options& options);

} // namespace ravelin::cli
