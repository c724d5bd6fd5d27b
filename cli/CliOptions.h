#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ravelin::cli {

// ExcelCsv: CSV as a Russian Excel opens it (a byte-order mark, ';' between fields).
enum class OutputFormat { Text, Csv, ExcelCsv, Jsonl };

struct Options {
    static constexpr std::uint64_t kAll = ~std::uint64_t{0};
    bool unique = false;
    bool countOnly = false;
    bool countPerFile = false;
    bool withFileName = false;
    bool nulSeparated = false;
    bool recursive = false;
    bool followLinks = false;
    bool progress = true;           // shown only when standard error is a terminal
    bool quiet = false;             // -q: nothing printed; the first address ends the run
    bool filesWithMatches = false;  // -l
    bool filesWithoutMatch = false; // --files-without-match
    bool noMessages = false;        // -s
    std::uint64_t maxCount = kAll;  // -m: addresses reported per document
    unsigned maxDepth = ~0u;        // folder levels read below an operand
    std::uint64_t maxFileSize = 0;  // larger files are left out (0: none is)
    OutputFormat format = OutputFormat::Text;
    unsigned jobs = 0; // 0: one per core
    std::size_t block = std::size_t{1} << 20;
    // A result is handed on to be printed once it holds this many addresses (or 256 KiB):
    // memory per job stays the same whatever a file or archive holds.
    std::size_t pieceMatches = 8192;
    std::uint64_t maxMemberSize = std::uint64_t{1} << 30;
    double maxRatio = 100;
    // Processor time one input may take, with a second more for each MiB of it.
    double maxCpuSeconds = 60;
    std::vector<std::string> include;
    std::vector<std::string> exclude;
    std::vector<std::string> files;

    // Line numbers and offsets cost a pass over the text; only some reports want them.
    bool needsPositions() const { return format != OutputFormat::Text; }
    // Which documents hold addresses, not the addresses, is printed.
    bool listsFiles() const { return filesWithMatches || filesWithoutMatch; }
    // The output is the addresses and nothing else: the readers keep them as that text.
    bool addressesOnly() const {
        return format == OutputFormat::Text && !withFileName && !unique && !countOnly && !countPerFile &&
               !quiet && !listsFiles() && maxCount == kAll;
    }
    // A count of every address, repeats included, needs none of them kept.
    bool countsOnly() const {
        return countOnly && !unique && !countPerFile && maxCount == kAll && !listsFiles() && !quiet;
    }
};

// Parses the command line into `options`. Returns -1 to go on, or the exit status when
// the run ends here (help, version, a bad option: its message already printed).
int ParseCommandLine(int argc, char** argv, Options& options);

} // namespace ravelin::cli
