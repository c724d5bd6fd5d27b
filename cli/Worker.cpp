#include "cli/Worker.h"

#include "documents/FileAccess.h"
#include "documents/FormatTable.h"
#include "documents/Volumes.h"
#include "matcher/AddressPattern.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace ravelin::cli {

using namespace ravelin::documents;
namespace {

struct FileHandle {
    int fd;
    ~FileHandle() {
        if (fd >= 0)
            CloseFile(fd);
    }
};

// How many addresses of one document the report can use: past -m (or the first, for -l
// and --files-without-match) the rest of it is not scanned. With -u a repeat does not
// count, and only the report knows which are repeats.
std::uint64_t DocumentLimit(const Options& options) {
    if (options.unique)
        return Options::kAll;
    return options.listsFiles() ? std::min<std::uint64_t>(options.maxCount, 1) : options.maxCount;
}

ReadLimits LimitsOf(const Options& options) {
    ReadLimits limits{options.maxMemberSize, options.maxRatio};
    limits.maxCpuSeconds = options.maxCpuSeconds;
    return limits;
}

} // namespace

Worker::Worker(const Options& options, bool readAhead, std::uint64_t chunk, ResultSink* sink,
               bool sinkReports)
    : scanner_(options.block, options.needsPositions(), options.countsOnly()),
      reader_(scanner_, LimitsOf(options)), chunk_(chunk), maxFileSize_(options.maxFileSize) {
    reader_.setReadAhead(readAhead);
    if (!options.include.empty() || !options.exclude.empty())
        reader_.setMemberFilter([include = options.include, exclude = options.exclude](
                                    std::string_view path) { return MemberWanted(include, exclude, path); });
    // With -q the first address is all the run needs: it is handed on at once. With
    // -u and -m only the report can tell when a document has given enough; where it
    // is at hand it is asked every -m addresses, or every few hundred, so that a
    // document of repeats does not cost a hand-over each.
    std::size_t pieceMatches = options.quiet ? 1 : options.pieceMatches;
    if (options.unique && sinkReports)
        pieceMatches =
            static_cast<std::size_t>(std::clamp<std::uint64_t>(options.maxCount, 256, pieceMatches));
    scanner_.setSink(sink, pieceMatches, kPieceBytes);
    scanner_.setDocumentLimit(DocumentLimit(options));
    if (options.addressesOnly())
        scanner_.keepAsText(options.nulSeparated ? '\0' : '\n');
}

void Worker::process(UnitResult& r, const Input& input, const WorkUnit& unit, PartPlanner* split,
                     const FolderHandle* folder) {
    try {
        if (unit.split)
            part(r, input, unit);
        else
            whole(r, input, split, folder);
    } catch (const std::exception& e) {
        if (scanner_.active())
            scanner_.finish();
        r.messages.push_back({Reason(input.shown, e.what()), true});
    }
    if (unit.split)
        r.bytes = unit.end - unit.begin;
}

void Worker::whole(UnitResult& r, const Input& input, PartPlanner* split, const FolderHandle* folder) {
    if (!input.error.empty()) {
        r.messages.push_back({input.error, true});
        return;
    }
    if (input.standardInput) {
        SetBinary(stdin);
        FileSource source(0, false);
        readSource(r, input.shown, source);
        return;
    }
    // A volume of an archive split in several: the first is read with the others
    // behind it, the others are left to it.
    if (ModuleBuilt(Module::Archive)) {
        const Volumes volumes = FindVolumes(input.openPath());
        switch (volumes.role) {
        case Volumes::Role::None:
            break;
        case Volumes::Role::Part:
            return;
        case Volumes::Role::Lone:
            r.messages.push_back({Reason(input.shown, "needs its other volumes"), true});
            return;
        case Volumes::Role::Set: {
            std::unique_ptr<VolumeSource> all;
            try {
                all = std::make_unique<VolumeSource>(volumes.paths);
            } catch (const SourceError& e) {
                r.messages.push_back({Reason(input.shown, e.what()), true});
                return;
            }
            r.bytes = all->size();
            readSource(r, input.shown, *all);
            return;
        }
        }
    }
    FileHandle file{folder ? folder->openFile(input.openPath().c_str() + input.nameAt)
                           : OpenForReading(input.openPath())};
    if (file.fd < 0) {
        r.messages.push_back({Reason(input.shown, std::strerror(errno)), true});
        return;
    }
    // The size comes from the open file rather than from the walk: a call on the
    // descriptor costs less than one that looks the path up again.
    std::uint64_t size = 0;
    bool regular = false;
    if (!DescribeFile(file.fd, size, regular))
        throw SourceError(std::strerror(errno));
    if (maxFileSize_ && regular && size > maxFileSize_)
        return;
    r.bytes = size;
    if (split && regular && chunk_ && size / chunk_ >= 2) {
        const auto parts = static_cast<unsigned>(std::min<std::uint64_t>(size / chunk_, 1u << 20));
        split->split(parts, size);
        r.bytes = chunk_;
        part(r, input, WorkUnit{0, chunk_, 0, true, false}, file.fd);
        return;
    }
    FileSource source(file.fd, regular, size);
    readSource(r, input.shown, source);
}

void Worker::readSource(UnitResult& r, const std::string& name, ByteSource& source) {
    try {
        reader_.read(r, name, source);
    } catch (const SourceError& e) {
        r.messages.push_back({Reason(name, e.what()), true});
    }
}

// The first position at or after `at` that no address can cross: a byte that is
// neither an address character nor "@" (or the end of the file).
std::uint64_t Worker::boundary(int fd, std::uint64_t at) {
    char buffer[4096];
    for (;;) {
        const std::int64_t n = ReadAt(fd, buffer, sizeof buffer, at);
        if (n < 0)
            throw SourceError(std::strerror(errno));
        if (n == 0)
            return at;
        const std::size_t run = AddressRunLength(std::string_view(buffer, static_cast<std::size_t>(n)));
        at += run;
        if (run < static_cast<std::size_t>(n))
            return at;
    }
}

// A part of a large file. The parts agree on their limits, since each computes the
// same boundary; only a plain-text file is read in parts, the first part reading
// any other kind whole.
void Worker::part(UnitResult& r, const Input& input, const WorkUnit& unit, int openFd) {
    FileHandle file{openFd < 0 ? OpenForReading(input.openPath()) : -1};
    const int fd = openFd < 0 ? file.fd : openFd;
    if (fd < 0) {
        if (unit.part == 0)
            r.messages.push_back({Reason(input.shown, std::strerror(errno)), true});
        return;
    }
    char head[kHeadSize];
    const std::int64_t got = ReadAt(fd, head, sizeof head, 0);
    if (got < 0)
        throw SourceError(std::strerror(errno));
    const DocumentKind kind =
        ClassifyDocument(input.shown, std::string_view(head, static_cast<std::size_t>(got)));
    if (kind != DocumentKind::Plain) {
        // (Read whole, its last piece may go on with a document of its own.)
        if (unit.part == 0) {
            // ReadAt seeks on Windows: the whole document starts where the file does.
            if (SeekFile(fd, 0, SEEK_SET) != 0)
                throw SourceError(std::strerror(errno));
            FileSource source(fd, true);
            readSource(r, input.shown, source);
        } else {
            r.continues = true;
        }
        return;
    }
    r.continues = unit.part > 0;
    const std::uint64_t begin = unit.part == 0 ? 0 : boundary(fd, unit.begin);
    const std::uint64_t end = unit.lastPart ? ~std::uint64_t{0} : boundary(fd, unit.end);
    if (begin >= end)
        return;
    scanner_.begin(r, input.shown, begin);
    for (std::uint64_t at = begin; at < end && !scanner_.documentDone();) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(scanner_.block(), end - at));
        const std::int64_t n = ReadAt(fd, scanner_.space(), want, at);
        if (n < 0)
            throw SourceError(std::strerror(errno));
        if (n == 0)
            break;
        scanner_.commit(static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
    scanner_.finish();
}

} // namespace ravelin::cli
