/*
 * Deals out the reading of a folder tree to worker threads and gives their results to one output
 * in the tree's order. A worker loops in ServeTasks on next(), which hands in its last tasks and
 * takes new ones; during a read, Streamer passes full pieces to stream(), and a planner may cut
 * the file with split(). The output calls collect() again and again, bringing back the results it
 * has printed so that workers can fill them anew. held_ ties the two sides together: from 4 MiB
 * on, new tasks start only for the node in awaited_. Workers sleep on work_, the output on ready_.
 */
#include "cli/Exchange.h"

#include "documents/FileAccess.h"

#include <algorithm>
#include <exception>
#include <iterator>

namespace ravelin::cli {

Exchange::Exchange(std::vector<WalkEntry>&& operands) {
    root_.isFolder = root_.listed = true;
    std::vector<Task> tasks;
    prepare(std::move(operands), nullptr, root_.entries, tasks);
    tasks_ = std::move(tasks);
}

void Exchange::Outcome::listed(Node& f, FolderListing&& listing) {
    folder = &f;
    prepare(std::move(listing.entries), std::move(listing.handle), entries, tasks);
}

std::unique_ptr<UnitResult> Exchange::Outcome::result() {
    if (spare.empty())
        return std::make_unique<UnitResult>();
    std::unique_ptr<UnitResult> r = std::move(spare.back());
    spare.pop_back();
    spareBytes -= capacity(*r);
    return r;
}

// busy_ drops in hand() and rises again once tasks are taken, all under one lock, so finished()
// can't come true while another worker holds a task that may still list a folder or cut up a file.
bool Exchange::next(Outcome& did, std::vector<Task>& got) {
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
        const auto it =
            std::find_if(tasks_.rbegin(), tasks_.rend(), [&](const Task& t) { return t.node == awaited_; });
        // available() was true with the bound reached, so a task for awaited_ is on the stack and
        // the search has found it. A reverse iterator's base() lies one place past its element,
        // hence the next() before it in the erase.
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

bool Exchange::stream(Outcome& did, Node& node, unsigned part, std::unique_ptr<UnitResult> piece) {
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
    // Counted before the test, so that mayWait sees this worker among the waiting. With four
    // workers all holding tasks, the fourth to get here finds idle_ 0, busy_ 4 and waiting_ 4: it
    // goes on if the awaited task is still on the stack.
    ++waiting_;
    work_.wait(lock, [&] { return !mayWait(); });
    --waiting_;
    // Only now: the output may have handed back the results it held meanwhile.
    takeSpares(did);
    return !stop_;
}

// The caller keeps part 0. With 10 MiB, chunks of 4 MiB and 3 parts, part 2 (8 to 10) is pushed
// first and part 1 (4 to 8) ends on top. `parts` must be at least 1, and the call must come before
// part 0's result is handed in: with node.parts still 1, the output would take the file as
// finished after it.
void Exchange::split(Node& node, unsigned parts, std::uint64_t size, std::uint64_t chunk) {
    {
        std::lock_guard lock(mutex_);
        node.more.resize(parts - 1);
        node.parts = parts;
        for (unsigned p = parts - 1; p >= 1; --p)
            tasks_.push_back({Kind::Part,
                              &node,
                              {p * chunk, p + 1 == parts ? size : (p + 1) * chunk, p, true, p + 1 == parts},
                              nullptr});
    }
    work_.notify_all();
}

bool Exchange::collect(std::vector<Ready>& out, std::vector<std::vector<Node>>& printed) {
    std::unique_lock lock(mutex_);
    // Noted before the printed results are taken off held_, so that the end of the call can tell
    // that the bound was reached and wake the workers it held back.
    const bool wasFull = held_ >= kMaxHeld;
    for (Ready& r : out) {
        // The figure noted at collection, not a new footprint(): the result may have been cleared
        // since, and held_ would then never come back to zero.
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
        // Past the last operand. Results gathered on the way here still go out with true; the call
        // after that returns false.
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
            // On a timeout the call returns true with `out` empty, which is not the end of the
            // run: the caller has to call again.
            if (!ready_.wait_for(lock, kOutputPeriod, [&] { return ready(node); }))
                break;
            continue;
        }
        if (node.isFolder) {
            // Moved on before the push: emplace_back may reallocate position_, and `index` is a
            // reference into it.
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
            // node.printed stays as it is: the part's closing result is still to come, under the
            // same number.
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

void Exchange::stop() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so that a worker can't test its condition, miss the change and then
        // fall asleep after the notification.
        stop_ = true;
        stopping_ = true;
    }
    work_.notify_all();
}

// Room allocated, whatever is in it. The same sum is added when a result becomes a spare and
// subtracted when it is taken, so it must not change in between or the spare totals drift.
std::uint64_t Exchange::capacity(const UnitResult& r) {
    return sizeof r + r.addresses.capacity() + r.matches.capacity() * sizeof(UnitResult::Match) +
           r.documentNames.capacity() + r.documentEnds.capacity() * sizeof(std::size_t);
}

// Bytes in use, the measure for held_: a refilled spare with much room but few addresses counts as
// small.
std::uint64_t Exchange::footprint(const UnitResult& r) {
    std::uint64_t bytes = sizeof r + r.addresses.size() + r.matches.size() * sizeof(UnitResult::Match) +
                          r.documentNames.size() + r.documentEnds.size() * sizeof(std::size_t);
    for (const UnitResult::Message& m : r.messages)
        bytes += sizeof m + m.text.size();
    return bytes;
}

void Exchange::hand(Outcome& did) {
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
    // With no task left and no worker busy, nothing can add more work, so the sleeping workers are
    // woken to leave.
    const bool last = finished();
    if (last)
        work_.notify_all();
    // The output looks for itself every few milliseconds (kOutputPeriod): waking it
    // for every batch cost a quarter of the run's time in thread switches. It is
    // woken at the end, and when what waits for it takes much memory.
    if (awaited_ && ready(*awaited_) && (last || held_ >= kMaxHeld / 2))
        ready_.notify_one();
}

void Exchange::handResults(Outcome& did) {
    for (Done& d : did.done) {
        held_ += footprint(*d.result);
        d.node->result(d.part) = std::move(d.result);
    }
    did.done.clear();
}

void Exchange::takeSpares(Outcome& did) {
    // The byte limit is tested before a result is added, so one large spare may carry spareBytes
    // past it.
    while (did.spare.size() < kBatch && !spare_.empty() && did.spareBytes < kPieceBytes * 4) {
        const std::uint64_t room = capacity(*spare_.back());
        spareBytes_ -= room;
        did.spareBytes += room;
        did.spare.push_back(std::move(spare_.back()));
        spare_.pop_back();
    }
}

bool Exchange::ready(const Node& n) const {
    if (n.isFolder)
        return n.listed;
    // The range test comes first: once all parts are printed, result(printed) would index past the
    // end of `more`.
    return n.printed < n.parts &&
           (n.result(n.printed) != nullptr || (!streamed_.empty() && streamed_.contains({&n, n.printed})));
}

bool Exchange::untaken(const Node* node) const {
    return std::any_of(tasks_.begin(), tasks_.end(), [&](const Task& t) { return t.node == node; });
}

bool Exchange::available() const {
    if (tasks_.empty())
        return false;
    if (held_ < kMaxHeld)
        return true;
    // At the bound, with the output not waiting for anything, no task may start; collect() wakes
    // the workers when that changes.
    return awaited_ && untaken(awaited_);
}

// `nodes` must come empty, as every node in it gets a task. Pointers are taken once all nodes are
// in, so growth can't move them. Entries a, b, c are pushed as c, b, a, and a is popped first.
void Exchange::prepare(std::vector<WalkEntry>&& entries, std::shared_ptr<const FolderHandle> handle,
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

namespace {

// Hands the pieces of the task being read to the exchange as they fill.
struct Streamer final : ResultSink {
    Streamer(Exchange& e, Exchange::Outcome& o) : exchange(e), did(o) {}
    // The swap leaves the reader an empty result to go on filling. After a stop the piece may be
    // dropped, and where MayStop() forbids leaving, reading continues as if it had been taken.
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
};

} // namespace

void ServeTasks(Exchange& exchange, std::uint64_t chunk,
                const std::function<std::unique_ptr<TaskReader>(ResultSink& pieces)>& make) {
    std::vector<Exchange::Task> tasks;
    Exchange::Outcome did;
    Streamer streamer(exchange, did);
    // Made last and so destroyed first: it holds the sink, which itself refers to `did`.
    const std::unique_ptr<TaskReader> reader = make(streamer);
    try {
        while (exchange.next(did, tasks)) {
            did.done.clear();
            // hand() leaves this set. Kept, it would make the next hand-in replace the folder's
            // nodes with an empty list while tasks still point to them.
            did.folder = nullptr;
            // next() never mixes a listing with reads, so the first task speaks for the whole
            // batch.
            if (tasks.front().kind != Exchange::Kind::List) {
                for (const Exchange::Task& task : tasks) {
                    // What the tasks before found goes to the output first: this
                    // one may be slow (a pipe, a document that takes long to lay out).
                    if (!did.done.empty())
                        exchange.handIn(did);
                    Node& node = *task.node;
                    Exchange::Planner split{exchange, node, chunk};
                    std::unique_ptr<UnitResult> r = did.result();
                    // Set before the read, since pieces are filed under this node and part.
                    streamer.node = &node;
                    streamer.part = task.unit.part;
                    reader->read(*r, node.input, task.unit, split, task.folder.get());
                    did.done.push_back({&node, task.unit.part, std::move(r)});
                }
                tasks.clear(); // a folder closes with the last of its files, not under the lock
                continue;
            }
            Node& folder = *tasks.front().node;
            FolderListing listing;
            try {
                listing = reader->list(*folder.folder);
            } catch (const std::exception& e) {
                // Whatever was listed is dropped for a single failed entry. The folder still gets
                // handed in as listed; otherwise the output would wait for it without end.
                listing = {};
                Input failure;
                failure.shown = folder.folder->bytes;
                failure.error = documents::Reason(failure.shown, e.what());
                listing.entries.push_back({std::move(failure), nullptr});
            }
            did.listed(folder, std::move(listing));
        }
    } catch (const RunStopped&) {
    }
}

} // namespace ravelin::cli
