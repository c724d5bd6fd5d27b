#include "Pipeline.h"

#include "AddressMatcher.h"
#include "DocumentReader.h"
#include "FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace ravelin::cli {
namespace {

struct FileHandle {
    int fd;
    ~FileHandle() {
        if (fd >= 0)
            CloseFile(fd);
    }
};

// Everything a thread needs, made once: the scanner's buffer is reused for every file.
class Worker {
public:
    // `chunk`: the size of the parts large files are read in (0: never in parts).
    Worker(const Options& options, bool readAhead, std::uint64_t chunk)
        : scanner_(options.block, options.needsPositions()),
          reader_(scanner_, ReadLimits{options.maxMemberSize, options.maxRatio}), chunk_(chunk) {
        reader_.setReadAhead(readAhead);
    }

    // Reads a whole input, or one part of a large file. With `split` set, a plain-text
    // file of more than two chunks is cut into parts: `split` is told how many, this
    // call reads the first, and other threads read the rest.
    UnitResult process(const Input& input, const WorkUnit& unit,
                       const std::function<void(unsigned, std::uint64_t)>* split = nullptr) {
        UnitResult r;
        try {
            if (unit.split)
                part(r, input, unit);
            else
                whole(r, input, split);
        } catch (const std::exception& e) {
            if (scanner_.active())
                scanner_.finish();
            r.messages.push_back({Reason(input.shown, e.what()), true});
        }
        if (unit.split)
            r.bytes = unit.end - unit.begin;
        return r;
    }

private:
    static void noteBadName(UnitResult& r, const Input& input) {
        if (input.badName)
            r.messages.push_back(
                {Reason(input.shown, "the name is not valid UTF-8 (shown with \\xHH for its bytes)"), true});
    }

    void whole(UnitResult& r, const Input& input, const std::function<void(unsigned, std::uint64_t)>* split) {
        if (!input.error.empty()) {
            r.messages.push_back({input.error, true});
            return;
        }
        if (input.standardInput) {
            noteBadName(r, input);
            SetBinary(stdin);
            FileSource source(0, false);
            readSource(r, input.shown, source);
            return;
        }
        FileHandle file{OpenForReading(input.path)};
        if (file.fd < 0) {
            noteBadName(r, input);
            r.messages.push_back({Reason(input.shown, std::strerror(errno)), true});
            return;
        }
        // The size comes from the open file rather than from the walk: a call on the
        // descriptor costs less than one that looks the path up again.
        std::uint64_t size = 0;
        bool regular = false;
        if (!DescribeFile(file.fd, size, regular))
            throw SourceError(std::strerror(errno));
        r.bytes = size;
        if (split && regular && chunk_ && size / chunk_ >= 2) {
            const auto parts = static_cast<unsigned>(std::min<std::uint64_t>(size / chunk_, 1u << 20));
            (*split)(parts, size);
            r.bytes = chunk_;
            part(r, input, WorkUnit{0, 0, chunk_, 0, true, false}, file.fd);
            return;
        }
        noteBadName(r, input);
        FileSource source(file.fd, regular);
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
        FileHandle file{openFd < 0 ? OpenForReading(input.path) : -1};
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
            if (unit.part == 0) {
                noteBadName(r, input);
                FileSource source(fd, true);
                readSource(r, input.shown, source);
            }
            r.continues = unit.part > 0;
            return;
        }
        if (unit.part == 0)
            noteBadName(r, input);
        r.continues = unit.part > 0;
        const std::uint64_t begin = unit.part == 0 ? 0 : boundary(fd, unit.begin);
        const std::uint64_t end = unit.lastPart ? ~std::uint64_t{0} : boundary(fd, unit.end);
        if (begin >= end)
            return;
        scanner_.begin(r, input.shown, begin);
        for (std::uint64_t at = begin; at < end;) {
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
};

// A line on standard error, kept up to date, when it is a terminal and the run is long.
class Progress {
public:
    explicit Progress(bool enabled) : enabled_(enabled), start_(std::chrono::steady_clock::now()) {}
    ~Progress() { clear(); }

    void add(std::uint64_t files, std::uint64_t bytes, std::uint64_t addresses) {
        files_ += files;
        bytes_ += bytes;
        addresses_ = addresses;
    }
    void show() {
        if (!enabled_)
            return;
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - start_).count();
        if (seconds < 1 || now - last_ < std::chrono::milliseconds(200))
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
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_{};
    std::uint64_t files_ = 0;
    std::uint64_t bytes_ = 0;
    std::uint64_t addresses_ = 0;
};

} // namespace

namespace {

// The walk, the workers and the output meet here. The walk appends inputs as it finds
// them; workers take them in order, a few at a time, and may run ahead of the output by
// a window; a worker that finds a large file cuts it into parts that any worker may
// read; the results are printed strictly in input order. Everything shared is touched
// under the one mutex (a deque's elements stay where they are as it grows, but its
// index does not).
class Exchange {
public:
    Exchange(unsigned workers, std::size_t window) : workers_(workers), window_(window) {}

    // The walk's side. Throws Stopped once the output has given up, which ends the walk.
    struct Stopped {};
    void add(Input&& input) {
        std::lock_guard lock(mutex_);
        if (stop_)
            throw Stopped{};
        inputs_.push_back(std::move(input));
        slots_.emplace_back();
        // A sleeping worker is woken for a batch, not for every file: on a virtual
        // machine each wake-up costs about as much as reading a small file.
        if (idle_ > 0 && inputs_.size() - next_ >= kBatch)
            work_.notify_one();
    }
    void walkEnded(std::exception_ptr error) {
        {
            std::lock_guard lock(mutex_);
            walkDone_ = true;
            walkError_ = std::move(error);
        }
        work_.notify_all();
        ready_.notify_all();
    }

    // A worker's side: the parts of large files first, since an input waits for all of
    // its parts; otherwise the next inputs in order, several at once while many wait,
    // so that a tree of thousands of small files costs few wake-ups. False when there is
    // nothing more to read.
    struct Piece {
        std::size_t slot;
        const Input* input;
        WorkUnit unit;
    };
    bool take(std::vector<Piece>& pieces) {
        pieces.clear();
        std::unique_lock lock(mutex_);
        ++idle_;
        work_.wait(lock, [&] { return stop_ || !parts_.empty() || next_ < inputs_.size() || finished(); });
        --idle_;
        if (stop_ || (parts_.empty() && next_ >= inputs_.size()))
            return false;
        ++busy_;
        if (!parts_.empty()) {
            const WorkUnit unit = parts_.front();
            parts_.pop_front();
            pieces.push_back({unit.input, &inputs_[unit.input], unit});
            return true;
        }
        const std::size_t waiting = inputs_.size() - next_;
        const std::size_t count = std::clamp<std::size_t>(waiting / (2 * workers_), 1, kBatch);
        const std::size_t first = next_;
        next_ += count;
        for (std::size_t i = first; i < next_; ++i)
            pieces.push_back({i, &inputs_[i], WorkUnit{i, 0, 0, 0, false, true}});
        // The batch holding the next input to print never waits, so the output always moves.
        room_.wait(lock, [&] {
            return stop_ || first <= emitted_ || (next_ - 1 < emitted_ + window_ && held_ < kMaxHeld);
        });
        return !stop_;
    }
    // Called by the worker reading the first part of a large file: the other parts go
    // to whoever is free.
    void split(std::size_t slot, unsigned parts, std::uint64_t size, std::uint64_t chunk) {
        {
            std::lock_guard lock(mutex_);
            slots_[slot].results.resize(parts);
            slots_[slot].pending = parts;
            for (unsigned p = 1; p < parts; ++p)
                parts_.push_back(
                    {slot, p * chunk, p + 1 == parts ? size : (p + 1) * chunk, p, true, p + 1 == parts});
        }
        work_.notify_all();
    }
    struct Done {
        std::size_t slot;
        unsigned part;
        std::unique_ptr<UnitResult> result;
    };
    void done(std::vector<Done>& results) {
        bool last = false;
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            for (Done& d : results) {
                held_ += footprint(*d.result);
                Slot& slot = slots_[d.slot];
                slot.results[d.part] = std::move(d.result);
                --slot.pending;
            }
            --busy_;
            last = finished();
            // The output sleeps until the input it prints next is complete.
            wake = last || (emitted_ < slots_.size() && slots_[emitted_].pending == 0);
        }
        if (wake)
            ready_.notify_one();
        if (last)
            work_.notify_all();
    }

    // The output's side: the inputs ready from `from` on in order, each with its results
    // (one per part); false when everything has been handed out. Waits at most `wait`.
    bool collect(std::size_t from, std::vector<std::vector<std::unique_ptr<UnitResult>>>& out,
                 std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        auto ready = [&] { return from < slots_.size() && slots_[from].pending == 0; };
        ready_.wait_for(lock, wait, [&] { return ready() || (walkDone_ && from >= slots_.size()); });
        if (walkDone_ && from >= slots_.size()) {
            if (walkError_)
                std::rethrow_exception(walkError_);
            return false;
        }
        std::size_t i = from;
        for (; i < slots_.size() && slots_[i].pending == 0; ++i) {
            for (const std::unique_ptr<UnitResult>& r : slots_[i].results)
                held_ -= footprint(*r);
            out.push_back(std::move(slots_[i].results));
        }
        if (i > from) {
            emitted_ = i;
            lock.unlock();
            room_.notify_all();
        }
        return true;
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        room_.notify_all();
    }

private:
    // Results waiting to be printed are bounded in number and in memory: thousands of
    // small files may run ahead of a slow output, a few large ones may not.
    static constexpr std::uint64_t kMaxHeld = std::uint64_t{256} << 20;
    static constexpr std::size_t kBatch = 8;
    static std::uint64_t footprint(const UnitResult& r) {
        std::uint64_t bytes = sizeof r + r.addresses.size() + r.matches.size() * sizeof(UnitResult::Match);
        for (const std::string& d : r.documents)
            bytes += sizeof d + d.size();
        for (const UnitResult::Message& m : r.messages)
            bytes += sizeof m + m.text.size();
        return bytes;
    }
    // No input left and none being read (a file being read may still be cut into parts).
    bool finished() const { return walkDone_ && next_ >= inputs_.size() && parts_.empty() && busy_ == 0; }

    struct Slot {
        std::vector<std::unique_ptr<UnitResult>> results = std::vector<std::unique_ptr<UnitResult>>(1);
        unsigned pending = 1;
    };

    const unsigned workers_;
    const std::size_t window_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable room_;
    std::condition_variable ready_;
    std::deque<Input> inputs_;
    std::deque<Slot> slots_; // one per input
    std::deque<WorkUnit> parts_;
    std::size_t next_ = 0;    // the first input no worker has taken
    std::size_t emitted_ = 0; // inputs handed to the output
    std::uint64_t held_ = 0;  // bytes of the results not yet handed to the output
    unsigned idle_ = 0;
    unsigned busy_ = 0;
    bool walkDone_ = false;
    bool stop_ = false;
    std::exception_ptr walkError_;
};

// Stops and joins the threads however the run ends, an exception from the output included.
struct Threads {
    Exchange& exchange;
    std::vector<std::thread> threads;
    ~Threads() {
        exchange.stop();
        for (std::thread& t : threads)
            if (t.joinable())
                t.join();
    }
};

} // namespace

void RunPipeline(const Options& options, Report& report) {
    const WalkOptions walk{options.recursive, options.followLinks, options.include, options.exclude};
    const unsigned jobs = options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    const bool readAhead = jobs > 1;
    const std::uint64_t chunk = std::uint64_t{16} * options.block;
    Progress progress(options.progress && IsTerminal(stderr));
    report.beforeMessage = &Progress::clearFor;
    report.beforeMessageData = &progress;
    std::uint64_t found = 0;
    auto deliver = [&](const UnitResult& r, bool firstPart) {
        report.add(r);
        found += r.matches.size();
        progress.add(firstPart ? 1 : 0, r.bytes, found);
        progress.show();
    };

    // One thread reads each input as the walk finds it, unless the progress display
    // needs the main thread free.
    if (jobs <= 1 && !progress.enabled()) {
        Worker worker(options, readAhead, 0);
        WalkInputs(options.files, walk,
                   [&](Input&& input) { deliver(worker.process(input, WorkUnit{}), true); });
        return;
    }

    // The walk runs on a thread of its own, so that reading starts with the first file
    // it finds, and reads too once it is done: `jobs` threads read in all. This thread
    // prints.
    Exchange exchange(jobs, std::size_t{512} * jobs);
    auto work = [&] {
        Worker worker(options, readAhead, jobs > 1 ? chunk : 0);
        std::vector<Exchange::Piece> pieces;
        std::vector<Exchange::Done> done;
        while (exchange.take(pieces)) {
            done.clear();
            for (const Exchange::Piece& piece : pieces) {
                const std::function<void(unsigned, std::uint64_t)> split = [&](unsigned parts,
                                                                               std::uint64_t size) {
                    exchange.split(piece.slot, parts, size, chunk);
                };
                done.push_back(
                    {piece.slot, piece.unit.part,
                     std::make_unique<UnitResult>(worker.process(*piece.input, piece.unit, &split))});
            }
            exchange.done(done);
        }
    };
    Threads threads{exchange, {}};
    threads.threads.reserve(jobs);
    threads.threads.emplace_back([&] {
        std::exception_ptr error;
        try {
            WalkInputs(options.files, walk, [&](Input&& input) { exchange.add(std::move(input)); });
        } catch (const Exchange::Stopped&) {
        } catch (...) {
            error = std::current_exception();
        }
        exchange.walkEnded(error);
        if (jobs > 1)
            work();
    });
    for (unsigned t = jobs > 1 ? 1 : 0; t < jobs; ++t)
        threads.threads.emplace_back(work);
    std::vector<std::vector<std::unique_ptr<UnitResult>>> ready;
    for (std::size_t e = 0;;) {
        ready.clear();
        if (!exchange.collect(e, ready, std::chrono::milliseconds(200)))
            break;
        if (ready.empty())
            progress.show();
        for (const std::vector<std::unique_ptr<UnitResult>>& parts : ready)
            for (std::size_t p = 0; p < parts.size(); ++p)
                deliver(*parts[p], p == 0);
        e += ready.size();
    }
}

} // namespace ravelin::cli
