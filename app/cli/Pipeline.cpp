#include "Pipeline.h"

#include "AddressMatcher.h"
#include "DocumentReader.h"
#include "FileAccess.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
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
    Worker(const Options& options, bool readAhead)
        : scanner_(options.block, options.needsPositions()),
          reader_(scanner_, ReadLimits{options.maxMemberSize, options.maxRatio}) {
        reader_.setReadAhead(readAhead);
    }

    UnitResult process(const Input& input, const WorkUnit& unit) {
        UnitResult r;
        try {
            if (unit.split)
                part(r, input, unit);
            else
                whole(r, input);
        } catch (const std::exception& e) {
            if (scanner_.active())
                scanner_.finish();
            r.messages.push_back({Reason(input.shown, e.what()), true});
        }
        r.bytes = unit.split ? unit.end - unit.begin : input.size;
        return r;
    }

private:
    static void noteBadName(UnitResult& r, const Input& input) {
        if (input.badName)
            r.messages.push_back(
                {Reason(input.shown, "the name is not valid UTF-8 (shown with \\xHH for its bytes)"), true});
    }

    void whole(UnitResult& r, const Input& input) {
        if (!input.error.empty()) {
            r.messages.push_back({input.error, true});
            return;
        }
        noteBadName(r, input);
        if (input.standardInput) {
            SetBinary(stdin);
            FileSource source(0, false);
            readSource(r, input.shown, source);
            return;
        }
        FileHandle file{OpenForReading(input.path)};
        if (file.fd < 0) {
            r.messages.push_back({Reason(input.shown, std::strerror(errno)), true});
            return;
        }
        FileSource source(file.fd, SeekFile(file.fd, 0, SEEK_CUR) == 0);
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
    void part(UnitResult& r, const Input& input, const WorkUnit& unit) {
        FileHandle file{OpenForReading(input.path)};
        if (file.fd < 0) {
            if (unit.part == 0)
                r.messages.push_back({Reason(input.shown, std::strerror(errno)), true});
            return;
        }
        char head[kHeadSize];
        const std::int64_t got = ReadAt(file.fd, head, sizeof head, 0);
        if (got < 0)
            throw SourceError(std::strerror(errno));
        const DocumentKind kind =
            ClassifyDocument(input.shown, std::string_view(head, static_cast<std::size_t>(got)));
        if (kind != DocumentKind::Plain) {
            if (unit.part == 0) {
                noteBadName(r, input);
                FileSource source(file.fd, true);
                readSource(r, input.shown, source);
            }
            r.continues = unit.part > 0;
            return;
        }
        if (unit.part == 0)
            noteBadName(r, input);
        r.continues = unit.part > 0;
        const std::uint64_t begin = unit.part == 0 ? 0 : boundary(file.fd, unit.begin);
        const std::uint64_t end = unit.lastPart ? ~std::uint64_t{0} : boundary(file.fd, unit.end);
        if (begin >= end)
            return;
        scanner_.begin(r, input.shown, begin);
        for (std::uint64_t at = begin; at < end;) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(scanner_.block(), end - at));
            const std::int64_t n = ReadAt(file.fd, scanner_.space(), want, at);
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

std::vector<WorkUnit> PlanWork(const std::vector<Input>& inputs, std::uint64_t chunk, unsigned jobs) {
    std::vector<WorkUnit> units;
    units.reserve(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Input& in = inputs[i];
        const std::uint64_t parts = jobs > 1 && in.error.empty() && !in.standardInput ? in.size / chunk : 0;
        if (parts < 2) {
            units.push_back({i, 0, in.size, 0, false, true});
            continue;
        }
        for (std::uint64_t p = 0; p < parts; ++p)
            units.push_back({i, p * chunk, p + 1 == parts ? in.size : (p + 1) * chunk,
                             static_cast<unsigned>(p), true, p + 1 == parts});
    }
    return units;
}

void RunPipeline(const Options& options, const std::vector<Input>& inputs, Report& report) {
    unsigned jobs = options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    const bool readAhead = jobs > 1;
    const std::vector<WorkUnit> units = PlanWork(inputs, std::uint64_t{16} * options.block, jobs);
    jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, units.size()));
    Progress progress(options.progress && IsTerminal(stderr));
    report.beforeMessage = &Progress::clearFor;
    report.beforeMessageData = &progress;
    std::uint64_t found = 0;
    auto deliver = [&](const WorkUnit& unit, const UnitResult& r) {
        report.add(r);
        found += r.matches.size();
        progress.add(unit.split && unit.part > 0 ? 0 : 1, r.bytes, found);
        progress.show();
    };

    // One thread reads inline, unless the progress display needs the main thread free.
    if (jobs <= 1 && !progress.enabled()) {
        Worker worker(options, readAhead);
        for (const WorkUnit& unit : units)
            deliver(unit, worker.process(inputs[unit.input], unit));
        return;
    }

    // Workers take the pieces in order and may run ahead of the output by a window;
    // the results are printed strictly in order.
    jobs = std::max(jobs, 1u);
    const std::size_t window = std::size_t{8} * jobs + 8;
    std::vector<std::unique_ptr<UnitResult>> results(units.size());
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable ready;
    std::condition_variable room;
    std::size_t emitted = 0;
    std::vector<std::thread> threads;
    threads.reserve(jobs);
    for (unsigned t = 0; t < jobs; ++t) {
        threads.emplace_back([&] {
            Worker worker(options, readAhead);
            for (;;) {
                const std::size_t i = next.fetch_add(1);
                if (i >= units.size())
                    return;
                {
                    std::unique_lock lock(mutex);
                    room.wait(lock, [&] { return i < emitted + window; });
                }
                auto result = std::make_unique<UnitResult>(worker.process(inputs[units[i].input], units[i]));
                {
                    std::lock_guard lock(mutex);
                    results[i] = std::move(result);
                }
                ready.notify_one();
            }
        });
    }
    for (std::size_t e = 0; e < units.size(); ++e) {
        std::unique_ptr<UnitResult> r;
        {
            std::unique_lock lock(mutex);
            while (!results[e]) {
                ready.wait_for(lock, std::chrono::milliseconds(200));
                if (!results[e])
                    progress.show();
            }
            r = std::move(results[e]);
            emitted = e + 1;
        }
        room.notify_all();
        deliver(units[e], *r);
    }
    for (std::thread& t : threads)
        t.join();
}

} // namespace ravelin::cli
