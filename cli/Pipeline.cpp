#include "Pipeline.h"

#include "AddressScan.h"
#include "DocumentReader.h"
#include "FormatTable.h"
#include "Volumes.h"
#include "FileAccess.h"
#include "InputWalk.h"
#include "MemoryHints.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ravelin::cli {

using namespace ravelin::documents;
namespace {

// One piece of work: a whole input, or a part of one large file.
struct WorkUnit {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    unsigned part = 0;
    bool split = false;
    bool lastPart = true;
};

struct FileHandle {
    int fd;
    ~FileHandle() {
        if (fd >= 0)
            CloseFile(fd);
    }
};

// Thrown through a reader by a result sink when the run has ended (the output failed,
// or -q found an address): no exception class of the readers catches it.
struct RunStopped {};

// Whether a sink may throw RunStopped: not while another exception unwinds the readers
// (a guard ending a document hands its last piece over then).
bool MayStop() {
    return std::uncaught_exceptions() == 0;
}

// A result is handed on once it holds Options::pieceMatches matches or this many bytes of
// addresses and names: results that small are filled again rather than allocated anew.
constexpr std::size_t kPieceBytes = std::size_t{256} << 10;

// How many addresses of one document the report can use: past -m (or the first, for -l
// and --files-without-match) the rest of it is not scanned. With -u a repeat does not
// count, and only the report knows which are repeats.
std::uint64_t DocumentLimit(const Options& options) {
    if (options.unique)
        return Options::kAll;
    return options.listsFiles() ? std::min<std::uint64_t>(options.maxCount, 1) : options.maxCount;
}

// Told by the thread reading the first part of a large file how many parts there are.
class PartPlanner {
public:
    virtual void split(unsigned parts, std::uint64_t size) = 0;

protected:
    ~PartPlanner() = default;
};

ReadLimits LimitsOf(const Options& options) {
    ReadLimits limits{options.maxMemberSize, options.maxRatio};
    limits.maxCpuSeconds = options.maxCpuSeconds;
    return limits;
}

// Everything a thread needs, made once: the scanner's buffer is reused for every file.
class Worker {
public:
    // `chunk`: the size of the parts large files are read in (0: never in parts).
    // `sinkReports`: the sink prints what it is handed at once, and can tell when a
    // document has given enough.
    Worker(const Options& options, bool readAhead, std::uint64_t chunk, ResultSink* sink, bool sinkReports)
        : scanner_(options.block, options.needsPositions(), options.countsOnly()),
          reader_(scanner_, LimitsOf(options)), chunk_(chunk), maxFileSize_(options.maxFileSize) {
        reader_.setReadAhead(readAhead);
        if (!options.include.empty() || !options.exclude.empty())
            reader_.setMemberFilter(
                [include = options.include, exclude = options.exclude](std::string_view path) {
                    return MemberWanted(include, exclude, path);
                });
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

    // Reads a whole input, or one part of a large file. With `split` set, a plain-text
    // file of more than two chunks is cut into parts: `split` is told how many, this
    // call reads the first, and other threads read the rest.
    // `folder`: the open folder the input was found in, if it still is. `r` comes empty.
    void process(UnitResult& r, const Input& input, const WorkUnit& unit, PartPlanner* split = nullptr,
                 const FolderHandle* folder = nullptr) {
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

private:
    void whole(UnitResult& r, const Input& input, PartPlanner* split, const FolderHandle* folder) {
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

    void readSource(UnitResult& r, const std::string& name, ByteSource& source) {
        try {
            reader_.read(r, name, source);
        } catch (const SourceError& e) {
            r.messages.push_back({Reason(name, e.what()), true});
        }
    }

    // The first position at or after `at` that no address can cross: a byte that is
    // neither an address character nor "@" (or the end of the file).
    std::uint64_t boundary(int fd, std::uint64_t at) {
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
    void part(UnitResult& r, const Input& input, const WorkUnit& unit, int openFd = -1) {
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

    AddressScanner scanner_;
    DocumentReader reader_;
    std::uint64_t chunk_;
    std::uint64_t maxFileSize_;
};

// A line on standard error, kept up to date, when it is a terminal and the run is long.
// When the output goes into a pipe, whatever reads it may write to the same terminal,
// later and out of our sight: the line is drawn only once the output has been quiet for a
// while, so that it does not land in the middle of a line passed on after it.
class Progress {
public:
    Progress(bool enabled, bool outputPiped)
        : enabled_(enabled), outputPiped_(outputPiped), start_(std::chrono::steady_clock::now()) {}
    ~Progress() { clear(); }

    void add(std::uint64_t files, std::uint64_t bytes, std::uint64_t addresses) {
        files_ += files;
        bytes_ += bytes;
        addresses_ = addresses;
    }
    // `written`: the bytes of output so far.
    void show(std::uint64_t written) {
        if (!enabled_)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (written != written_) {
            written_ = written;
            wrote_ = now;
        }
        const double seconds = std::chrono::duration<double>(now - start_).count();
        if (seconds < 1 || now - last_ < std::chrono::milliseconds(200) ||
            (outputPiped_ && now - wrote_ < kQuiet))
            return;
        last_ = now;
        const double mb = static_cast<double>(bytes_) / 1e6;
        std::fprintf(stderr, "\r%llu files, %.1f MB, %llu addresses, %.1f MB/s\x1b[K",
                     static_cast<unsigned long long>(files_), mb, static_cast<unsigned long long>(addresses_),
                     mb / seconds);
        std::fflush(stderr);
        shown_ = true;
    }
    void clear() {
        if (!shown_)
            return;
        std::fputs("\r\x1b[K", stderr);
        std::fflush(stderr);
        shown_ = false;
    }
    static void clearFor(void* self) { static_cast<Progress*>(self)->clear(); }
    bool enabled() const { return enabled_; }

private:
    static constexpr std::chrono::milliseconds kQuiet{500};
    bool enabled_;
    bool outputPiped_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point wrote_{};
    std::uint64_t written_ = 0;
    std::chrono::steady_clock::time_point last_{};
    std::uint64_t files_ = 0;
    std::uint64_t bytes_ = 0;
    std::uint64_t addresses_ = 0;
};

// The output's order is the walk's: the operands, and in place of each folder its
// entries. The threads meet here. Listing a folder is a task; its files become tasks
// (taken a few at a time, opened through the folder, which stays open until the last is
// read) and so do its subfolders, so that one large folder is read on every thread, and
// a large plain-text file is cut into parts that any thread may read. Tasks come off the
// top of a stack that listings push in reverse, so the threads go through the tree about
// in the output's order and the output follows close behind; when too much waits to be
// printed, only what the output needs next is started. Everything shared is touched
// under the one mutex; a folder's nodes never move once listed.
struct Node {
    Input input;
    std::unique_ptr<PendingFolder> folder; // for a folder: where it is, to list it
    bool isFolder = false;
    bool listed = false;
    std::vector<Node> entries; // a folder's, once listed
    // A file's result; for a large file read in parts, that of each part.
    std::unique_ptr<UnitResult> first;
    std::vector<std::unique_ptr<UnitResult>> more;
    std::size_t parts = 1;
    std::size_t printed = 0; // results handed to the output, which takes them in order

    std::unique_ptr<UnitResult>& result(std::size_t part) { return part == 0 ? first : more[part - 1]; }
    const std::unique_ptr<UnitResult>& result(std::size_t part) const {
        return part == 0 ? first : more[part - 1];
    }
    bool done() const { return isFolder ? listed : printed == parts; }

    static Node from(WalkEntry&& e) {
        Node n;
        n.isFolder = e.folder != nullptr;
        n.folder = std::move(e.folder);
        n.input = std::move(e.input);
        return n;
    }
};

class Exchange {
public:
    explicit Exchange(std::vector<WalkEntry>&& operands) {
        root_.isFolder = root_.listed = true;
        std::vector<Task> tasks;
        prepare(std::move(operands), nullptr, root_.entries, tasks);
        tasks_ = std::move(tasks);
    }

    enum class Kind { List, Read, Part };
    struct Task {
        Kind kind;
        Node* node;
        WorkUnit unit;
        std::shared_ptr<const FolderHandle> folder; // a file's folder, open while any is unread
    };

    struct Done {
        Node* node;
        unsigned part;
        std::unique_ptr<UnitResult> result;
    };
    // A worker's side of the exchange: what it did with its last tasks (their results, or
    // the folder it listed), and results the output is done with, to be filled again.
    struct Outcome {
        bool busy = false; // it holds tasks
        std::vector<Done> done;
        Node* folder = nullptr;
        std::vector<Node> entries; // the folder's, with their tasks: made before the lock
        std::vector<Task> tasks;
        std::vector<std::unique_ptr<UnitResult>> spare;

        void listed(Node& f, FolderListing&& listing) {
            folder = &f;
            prepare(std::move(listing.entries), std::move(listing.handle), entries, tasks);
        }

        std::uint64_t spareBytes = 0; // their room

        std::unique_ptr<UnitResult> result() {
            if (spare.empty())
                return std::make_unique<UnitResult>();
            std::unique_ptr<UnitResult> r = std::move(spare.back());
            spare.pop_back();
            spareBytes -= capacity(*r);
            return r;
        }
    };

    // In one turn of the lock: hands in what the worker did and takes its next few
    // tasks; false when there is nothing more to do.
    bool next(Outcome& did, std::vector<Task>& got) {
        got.clear();
        std::unique_lock lock(mutex_);
        if (did.busy)
            hand(did);
        did.busy = false;
        ++idle_;
        work_.wait(lock, [&] { return stop_ || available() || finished(); });
        --idle_;
        if (stop_ || !available())
            return false;
        ++busy_;
        did.busy = true;
        takeSpares(did);
        if (held_ >= kMaxHeld) {
            // Too much waits to be printed: only what the output needs next is read (the
            // topmost of its tasks, which for the parts of a file is the first unread).
            const auto it = std::find_if(tasks_.rbegin(), tasks_.rend(),
                                         [&](const Task& t) { return t.node == awaited_; });
            got.push_back(*it);
            tasks_.erase(std::next(it).base());
            return true;
        }
        got.push_back(tasks_.back());
        tasks_.pop_back();
        // Files several at a time, so that thousands of small ones cost few turns of the lock.
        while (got.front().kind == Kind::Read && got.size() < kBatch && !tasks_.empty() &&
               tasks_.back().kind == Kind::Read && held_ < kMaxHeld) {
            got.push_back(tasks_.back());
            tasks_.pop_back();
        }
        return true;
    }

    // A piece of a result whose reading goes on (the worker's task `node`, `part`), and the
    // results of the worker's tasks done before it. While too much waits to be printed,
    // the worker waits here unless the output waits for this very file, or unless it is
    // the last worker free to read what the output waits for. False when the run stopped.
    bool stream(Outcome& did, Node& node, unsigned part, std::unique_ptr<UnitResult> piece) {
        std::unique_lock lock(mutex_);
        if (stop_)
            return false;
        handResults(did);
        held_ += footprint(*piece);
        streamed_[{&node, part}].push_back(std::move(piece));
        const bool awaited = awaited_ == &node && awaitedPart_ == part;
        if (awaited)
            ready_.notify_one();
        const auto mayWait = [&] {
            if (stop_ || held_ < kMaxHeld || (awaited_ == &node && awaitedPart_ == part))
                return false;
            // Nobody else would start what the output waits for: going on past the bound
            // is better than waiting for ever.
            const bool othersFree = idle_ > 0 || busy_ > waiting_;
            return othersFree || !awaited_ || !untaken(awaited_);
        };
        ++waiting_;
        work_.wait(lock, [&] { return !mayWait(); });
        --waiting_;
        // Only now: the output may have handed back the results it held meanwhile.
        takeSpares(did);
        return !stop_;
    }

    // The results of the tasks a worker has done so far, while it goes on with its others.
    void handIn(Outcome& did) {
        std::lock_guard lock(mutex_);
        handResults(did);
    }

    // Called by the worker reading the first part of a large file: the other parts go
    // to whoever is free.
    void split(Node& node, unsigned parts, std::uint64_t size, std::uint64_t chunk) {
        {
            std::lock_guard lock(mutex_);
            node.more.resize(parts - 1);
            node.parts = parts;
            for (unsigned p = parts - 1; p >= 1; --p)
                tasks_.push_back(
                    {Kind::Part,
                     &node,
                     {p * chunk, p + 1 == parts ? size : (p + 1) * chunk, p, true, p + 1 == parts},
                     nullptr});
        }
        work_.notify_all();
    }

    // Cuts one node's file into parts for the worker reading it.
    struct Planner final : PartPlanner {
        Planner(Exchange& e, Node& n, std::uint64_t c) : exchange(e), node(n), chunk(c) {}
        void split(unsigned parts, std::uint64_t size) override { exchange.split(node, parts, size, chunk); }
        Exchange& exchange;
        Node& node;
        std::uint64_t chunk;
    };

    // How long the output sleeps at most while what it prints next is not there, and so
    // how far it may fall behind the readers.
    static constexpr std::chrono::milliseconds kOutputPeriod{5};

    // The output's side: the results ready next in order (the parts of a file one by
    // one, flagged when they begin an input); false at the end. Waits at most
    // kOutputPeriod for the first.
    struct Ready {
        std::unique_ptr<UnitResult> result;
        bool first;
        std::uint64_t footprint; // counted as waiting until the output hands it back
    };
    // `out` holds the results last collected, printed by now: those cleared for reuse
    // wait for the workers. `printed` gets the nodes of folders printed in full, for the
    // caller to free outside the lock: the walk's memory follows the output, and no large
    // tree is left to free at the end.
    bool collect(std::vector<Ready>& out, std::vector<std::vector<Node>>& printed) {
        std::unique_lock lock(mutex_);
        const bool wasFull = held_ >= kMaxHeld;
        for (Ready& r : out) {
            held_ -= r.footprint;
            if (!r.result)
                continue;
            const std::uint64_t room = capacity(*r.result);
            if (spare_.size() < kMaxSpare && spareBytes_ + room <= kMaxSpareBytes) {
                spareBytes_ += room;
                spare_.push_back(std::move(r.result));
            }
        }
        out.clear();
        std::uint64_t collected = 0;
        for (;;) {
            if (position_.empty()) {
                if (out.empty())
                    return false;
                break;
            }
            auto& [folder, index] = position_.back();
            if (index == folder->entries.size()) {
                printed.push_back(std::move(folder->entries));
                position_.pop_back();
                continue;
            }
            Node& node = folder->entries[index];
            if (!ready(node)) {
                if (!out.empty())
                    break;
                awaited_ = &node;
                awaitedPart_ = node.printed;
                if (wasFull || held_ >= kMaxHeld)
                    work_.notify_all(); // the task it waits for may be one the workers hold back
                if (!ready_.wait_for(lock, kOutputPeriod, [&] { return ready(node); }))
                    break;
                continue;
            }
            if (node.isFolder) {
                ++index;
                position_.emplace_back(&node, 0);
                continue;
            }
            // The pieces handed on while the part was read come before its last.
            if (const auto it = streamed_.find({&node, node.printed}); it != streamed_.end()) {
                for (std::unique_ptr<UnitResult>& piece : it->second) {
                    const std::uint64_t bytes = footprint(*piece);
                    collected += bytes;
                    out.push_back({std::move(piece), false, bytes});
                }
                streamed_.erase(it);
                if (collected >= kMaxHeld / 8)
                    break;
                continue;
            }
            std::unique_ptr<UnitResult>& r = node.result(node.printed);
            const std::uint64_t bytes = footprint(*r);
            out.push_back({std::move(r), node.printed == 0, bytes});
            ++node.printed;
            if (node.done())
                ++index;
            // A few at a time: the workers fill again what the output hands back.
            if (out.size() >= 256 || (collected += bytes) >= kMaxHeld / 8)
                break;
        }
        awaited_ = nullptr;
        if ((wasFull || waiting_ > 0) && held_ < kMaxHeld)
            work_.notify_all();
        return true;
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            stopping_ = true;
        }
        work_.notify_all();
    }
    // stop_ for a worker reading, without the lock.
    bool stopping() const { return stopping_.load(std::memory_order_relaxed); }

private:
    // Results waiting to be printed are bounded in memory: thousands of small files may
    // run ahead of a slow output, a few large ones may not.
    // Also kept small so that what waits is still in the processor's cache when printed:
    // on text dense with addresses the output, not the reading, sets the pace, and results
    // far ahead of it only cost memory bandwidth.
    static constexpr std::uint64_t kMaxHeld = std::uint64_t{4} << 20;
    static constexpr std::size_t kBatch = 8;
    static constexpr std::size_t kMaxSpare = 256;
    // As much as may wait: in the steady state every result is one filled again.
    static constexpr std::uint64_t kMaxSpareBytes = 2 * kMaxHeld;
    static std::uint64_t capacity(const UnitResult& r) {
        return sizeof r + r.addresses.capacity() + r.matches.capacity() * sizeof(UnitResult::Match) +
               r.documentNames.capacity() + r.documentEnds.capacity() * sizeof(std::size_t);
    }
    static std::uint64_t footprint(const UnitResult& r) {
        std::uint64_t bytes = sizeof r + r.addresses.size() + r.matches.size() * sizeof(UnitResult::Match) +
                              r.documentNames.size() + r.documentEnds.size() * sizeof(std::size_t);
        for (const UnitResult::Message& m : r.messages)
            bytes += sizeof m + m.text.size();
        return bytes;
    }

    // Takes in what a worker did (under the lock): a listed folder's entries take its
    // place, its files to be opened through its handle; results wait for the output.
    void hand(Outcome& did) {
        if (did.folder) {
            did.folder->entries = std::move(did.entries);
            did.folder->listed = true;
            tasks_.insert(tasks_.end(), std::make_move_iterator(did.tasks.begin()),
                          std::make_move_iterator(did.tasks.end()));
            did.entries.clear();
            did.tasks.clear();
            if (idle_ > 0 && !tasks_.empty())
                work_.notify_all();
        }
        handResults(did);
        --busy_;
        const bool last = finished();
        if (last)
            work_.notify_all();
        // The output looks for itself every few milliseconds (kOutputPeriod): waking it
        // for every batch cost a quarter of the run's time in thread switches. It is
        // woken at the end, and when what waits for it takes much memory.
        if (awaited_ && ready(*awaited_) && (last || held_ >= kMaxHeld / 2))
            ready_.notify_one();
    }

    void handResults(Outcome& did) {
        for (Done& d : did.done) {
            held_ += footprint(*d.result);
            d.node->result(d.part) = std::move(d.result);
        }
        did.done.clear();
    }
    // A result for each file, from those the output is done with.
    void takeSpares(Outcome& did) {
        while (did.spare.size() < kBatch && !spare_.empty() && did.spareBytes < kPieceBytes * 4) {
            const std::uint64_t room = capacity(*spare_.back());
            spareBytes_ -= room;
            did.spareBytes += room;
            did.spare.push_back(std::move(spare_.back()));
            spare_.pop_back();
        }
    }

    // What the output waits for is there: the listing, or the next result or piece.
    bool ready(const Node& n) const {
        if (n.isFolder)
            return n.listed;
        return n.printed < n.parts && (n.result(n.printed) != nullptr ||
                                       (!streamed_.empty() && streamed_.contains({&n, n.printed})));
    }
    bool untaken(const Node* node) const {
        return std::any_of(tasks_.begin(), tasks_.end(), [&](const Task& t) { return t.node == node; });
    }

    bool available() const {
        if (tasks_.empty())
            return false;
        if (held_ < kMaxHeld)
            return true;
        return awaited_ && untaken(awaited_);
    }
    // Nothing left to do and nobody doing anything (who might list or cut up more).
    bool finished() const { return tasks_.empty() && busy_ == 0; }

    // A folder's entries become nodes and tasks, in the order that takes the first off the
    // stack first; the nodes keep their place when the vector moves into the tree.
    static void prepare(std::vector<WalkEntry>&& entries, std::shared_ptr<const FolderHandle> handle,
                        std::vector<Node>& nodes, std::vector<Task>& tasks) {
        nodes.reserve(entries.size());
        for (WalkEntry& e : entries)
            nodes.push_back(Node::from(std::move(e)));
        tasks.reserve(nodes.size());
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
            if (it->isFolder)
                tasks.push_back({Kind::List, &*it, WorkUnit{}, nullptr});
            else
                tasks.push_back({Kind::Read, &*it, WorkUnit{}, handle});
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable ready_;
    Node root_;
    std::vector<Task> tasks_;
    // Results printed and cleared, kept with their room for the workers: thousands of
    // small files then cost no allocation of the workers and no freeing by the output.
    std::vector<std::unique_ptr<UnitResult>> spare_;
    std::uint64_t spareBytes_ = 0;                                     // their room
    std::vector<std::pair<Node*, std::size_t>> position_{{&root_, 0}}; // the output's, in the tree
    // Pieces of results handed on while their part is still read, by file and part.
    std::map<std::pair<const Node*, std::size_t>, std::deque<std::unique_ptr<UnitResult>>> streamed_;
    const Node* awaited_ = nullptr;
    std::size_t awaitedPart_ = 0;
    std::uint64_t held_ = 0; // bytes of the results not yet printed
    unsigned idle_ = 0;
    unsigned busy_ = 0;
    unsigned waiting_ = 0; // workers held in stream()
    bool stop_ = false;
    std::atomic<bool> stopping_{false};
};

// Stops and joins the threads however the run ends, an exception from the output included.
// When the output ends the run early, they are let go instead: one may be blocked reading
// a pipe or a slow file that will not matter, and the process ends without them.
struct Threads {
    Exchange& exchange;
    std::vector<std::thread> threads;
    bool letGo = false;
    ~Threads() {
        exchange.stop();
        for (std::thread& t : threads)
            if (t.joinable())
                letGo ? t.detach() : t.join();
    }
};

} // namespace

bool RunPipeline(const Options& options, Report& report) {
    const WalkOptions walk{options.recursive, options.followLinks, options.maxDepth, options.include,
                           options.exclude};
    const unsigned jobs = options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    const bool readAhead = jobs > 1;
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
    auto deliver = [&](const UnitResult& r, bool firstPart) {
        report.add(r);
        found += r.matches.size() + r.counted;
        progress.add(firstPart ? 1 : 0, r.bytes, found);
        progress.show(report.written());
    };

    // One thread reads each input as the walk finds it, unless the progress display
    // needs the main thread free.
    // A large file is read in parts here too, one after the other, so that what it holds
    // is printed as it is found rather than kept to its end; so are the pieces of a
    // result, as the reader hands them on.
    if (jobs <= 1 && !progress.enabled()) {
        struct Parts final : PartPlanner {
            void split(unsigned n, std::uint64_t s) override { count = n, size = s; }
            unsigned count = 0;
            std::uint64_t size = 0;
        };
        using Deliver = decltype(deliver);
        struct Direct final : ResultSink {
            Direct(Deliver& d, Report& r) : print(d), report(r) {}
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
            Deliver& print;
            Report& report;
        } direct(deliver, report);
        Worker worker(options, readAhead, chunk, &direct, true);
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
        return false;
    }

    // `jobs` threads list folders and read files; this thread prints.
    // What the threads share lives on the heap: when the output ends the run early, the
    // threads are let go, and it must outlive this function for as long as they run.
    struct Shared {
        Shared(const WalkOptions& w, const std::vector<std::string>& files)
            : walk(w), exchange(ListOperands(files, walk)) {}
        WalkOptions walk;
        Exchange exchange;
    };
    auto shared = std::make_unique<Shared>(walk, options.files);
    Exchange& exchange = shared->exchange;
    auto work = [&options, readAhead, chunk, s = shared.get()] {
        Exchange& exchange = s->exchange;
        const WalkOptions& walk = s->walk;
        memory::growThreadHeap(std::size_t{4} << 20);
        std::vector<Exchange::Task> tasks;
        Exchange::Outcome did;
        // Hands the pieces of the task being read to the exchange as they fill.
        struct Streamer final : ResultSink {
            Streamer(Exchange& e, Exchange::Outcome& o) : exchange(e), did(o) {}
            bool handOver(UnitResult& full) override {
                std::unique_ptr<UnitResult> piece = did.result();
                std::swap(*piece, full);
                if (!exchange.stream(did, *node, part, std::move(piece)) && MayStop())
                    throw RunStopped{};
                return true;
            }
            void carryOn() override {
                if (exchange.stopping() && MayStop())
                    throw RunStopped{};
            }
            Exchange& exchange;
            Exchange::Outcome& did;
            Node* node = nullptr;
            unsigned part = 0;
        } streamer(exchange, did);
        Worker worker(options, readAhead, chunk, &streamer, false);
        try {
            while (exchange.next(did, tasks)) {
                did.done.clear();
                did.folder = nullptr;
                if (tasks.front().kind != Exchange::Kind::List) {
                    for (const Exchange::Task& task : tasks) {
                        // What the tasks before found goes to the output first: this
                        // one may be slow (a pipe, a document that takes long to lay out).
                        if (!did.done.empty())
                            exchange.handIn(did);
                        Node& node = *task.node;
                        Exchange::Planner split{exchange, node, chunk};
                        std::unique_ptr<UnitResult> r = did.result();
                        streamer.node = &node;
                        streamer.part = task.unit.part;
                        worker.process(*r, node.input, task.unit, &split, task.folder.get());
                        did.done.push_back({&node, task.unit.part, std::move(r)});
                    }
                    tasks.clear(); // a folder closes with the last of its files, not under the lock
                    continue;
                }
                Node& folder = *tasks.front().node;
                FolderListing listing;
                try {
                    listing = ListFolder(*folder.folder, walk);
                } catch (const std::exception& e) {
                    listing = {};
                    Input failure;
                    failure.shown = folder.folder->bytes;
                    failure.error = Reason(failure.shown, e.what());
                    listing.entries.push_back({std::move(failure), nullptr});
                }
                did.listed(folder, std::move(listing));
            }
        } catch (const RunStopped&) {
        }
    };
    Threads threads{exchange, {}};
    threads.threads.reserve(jobs);
    for (unsigned t = 0; t < jobs; ++t)
        threads.threads.emplace_back(work);
    std::vector<Exchange::Ready> ready;
    std::vector<std::vector<Node>> printed;
    constexpr std::size_t kSpareRoom = std::size_t{1} << 20;
    while (!report.done()) {
        printed.clear();
        if (!exchange.collect(ready, printed))
            break;
        if (ready.empty()) {
            report.checkOutput();
            progress.show(report.written());
        }
        for (Exchange::Ready& r : ready) {
            if (!report.done())
                deliver(*r.result, r.first);
            // Cleared for reuse here rather than under the lock; one grown large is let go.
            UnitResult& u = *r.result;
            if (u.addresses.capacity() > kSpareRoom || u.documentNames.capacity() > kSpareRoom ||
                u.matches.capacity() * sizeof(UnitResult::Match) > kSpareRoom)
                r.result.reset();
            else
                u.clear();
        }
        // What was ready is seen now, not when the buffer fills: the next input may be slow.
        report.flush();
    }
    threads.letGo = report.done();
    if (threads.letGo)
        shared.release(); // still used by the threads let go, until the process ends
    return threads.letGo;
}

} // namespace ravelin::cli
