#pragma once

#include "cli/CliOptions.h"
#include "cli/InputWalk.h"
#include "documents/DocumentReader.h"
#include "matcher/AddressScanner.h"
#include "matcher/UnitResult.h"

#include <cstddef>
#include <cstdint>
#include <exception>

namespace ravelin {
class FolderHandle;
} // namespace ravelin

namespace ravelin::cli {

// One piece of work: a whole input, or a part of one large file.
struct WorkUnit {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    unsigned part = 0;
    bool split = false;
    bool lastPart = true;
};

// Thrown through a reader by a result sink when the run has ended (the output failed,
// or -q found an address): no exception class of the readers catches it.
struct RunStopped {};

// Whether a sink may throw RunStopped: not while another exception unwinds the readers
// (a guard ending a document hands its last piece over then).
inline bool MayStop() {
    return std::uncaught_exceptions() == 0;
}

// A result is handed on once it holds Options::pieceMatches matches or this many bytes of
// addresses and names: results that small are filled again rather than allocated anew.
constexpr std::size_t kPieceBytes = std::size_t{256} << 10;

// Told by the thread reading the first part of a large file how many parts there are.
class PartPlanner {
public:
    virtual void split(unsigned parts, std::uint64_t size) = 0;

protected:
    ~PartPlanner() = default;
};

// Everything a thread needs to read inputs, made once: the scanner's buffer is reused for
// every file.
class Worker {
public:
    // `chunk`: the size of the parts large files are read in (0: never in parts).
    // `sinkReports`: the sink prints what it is handed at once, and can tell when a
    // document has given enough.
    Worker(const Options& options, bool readAhead, std::uint64_t chunk, ResultSink* sink, bool sinkReports);

    // Reads a whole input, or one part of a large file. With `split` set, a plain-text
    // file of more than two chunks is cut into parts: `split` is told how many, this
    // call reads the first, and other threads read the rest.
    // `folder`: the open folder the input was found in, if it still is. `r` comes empty.
    // What cannot be read becomes a message in `r`; only RunStopped gets out.
    void process(UnitResult& r, const Input& input, const WorkUnit& unit, PartPlanner* split = nullptr,
                 const FolderHandle* folder = nullptr);

private:
    void whole(UnitResult& r, const Input& input, PartPlanner* split, const FolderHandle* folder);
    void readSource(UnitResult& r, const std::string& name, documents::ByteSource& source);
    std::uint64_t boundary(int fd, std::uint64_t at);
    void part(UnitResult& r, const Input& input, const WorkUnit& unit, int openFd = -1);

    AddressScanner scanner_;
    documents::DocumentReader reader_;
    std::uint64_t chunk_;
    std::uint64_t maxFileSize_;
};

} // namespace ravelin::cli
