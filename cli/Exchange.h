#pragma once

#include "cli/InputWalk.h"
#include "cli/Worker.h"
#include "matcher/AddressScanner.h"
#include "matcher/UnitResult.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace ravelin::cli {

// The output's order is the walk's: the operands, and in place of each folder its
// entries. The threads meet in the Exchange. Listing a folder is a task; its files become
// tasks (taken a few at a time, opened through the folder, which stays open until the
// last is read) and so do its subfolders, so that one large folder is read on every
// thread, and a large plain-text file is cut into parts that any thread may read. Tasks
// come off the top of a stack that listings push in reverse, so the threads go through
// the tree about in the output's order and the output follows close behind; when too much
// waits to be printed, only what the output needs next is started. Everything shared is
// touched under the one mutex; a folder's nodes never move once listed.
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
    explicit Exchange(std::vector<WalkEntry>&& operands);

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
        std::uint64_t spareBytes = 0; // their room

        void listed(Node& f, FolderListing&& listing);
        // An empty result to fill, one the output is done with when there is one.
        std::unique_ptr<UnitResult> result();
    };

    // In one turn of the lock: hands in what the worker did and takes its next few
    // tasks; false when there is nothing more to do.
    bool next(Outcome& did, std::vector<Task>& got);

    // A piece of a result whose reading goes on (the worker's task `node`, `part`), and the
    // results of the worker's tasks done before it. While too much waits to be printed,
    // the worker waits here unless the output waits for this very file, or unless it is
    // the last worker free to read what the output waits for. False when the run stopped.
    bool stream(Outcome& did, Node& node, unsigned part, std::unique_ptr<UnitResult> piece);

    // The results of the tasks a worker has done so far, while it goes on with its others.
    void handIn(Outcome& did) {
        std::lock_guard lock(mutex_);
        handResults(did);
    }

    // Called by the worker reading the first part of a large file: the other parts go
    // to whoever is free.
    void split(Node& node, unsigned parts, std::uint64_t size, std::uint64_t chunk);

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
    bool collect(std::vector<Ready>& out, std::vector<std::vector<Node>>& printed);

    // Ends the run: the workers get no more tasks, and those waiting are woken.
    void stop();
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
    static std::uint64_t capacity(const UnitResult& r);
    static std::uint64_t footprint(const UnitResult& r);

    // Takes in what a worker did (under the lock): a listed folder's entries take its
    // place, its files to be opened through its handle; results wait for the output.
    void hand(Outcome& did);
    void handResults(Outcome& did);
    // A result for each file, from those the output is done with.
    void takeSpares(Outcome& did);

    // What the output waits for is there: the listing, or the next result or piece.
    bool ready(const Node& n) const;
    bool untaken(const Node* node) const;
    bool available() const;
    // Nothing left to do and nobody doing anything (who might list or cut up more).
    bool finished() const { return tasks_.empty() && busy_ == 0; }

    // A folder's entries become nodes and tasks, in the order that takes the first off the
    // stack first; the nodes keep their place when the vector moves into the tree.
    static void prepare(std::vector<WalkEntry>&& entries, std::shared_ptr<const FolderHandle> handle,
                        std::vector<Node>& nodes, std::vector<Task>& tasks);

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

// What a worker thread does with the tasks it takes from the exchange.
class TaskReader {
public:
    virtual ~TaskReader() = default;
    // Reads a whole input or a part of one into `r` (which comes empty); a large file is
    // cut up through `split`. Pieces handed on before the end go through the sink the
    // reader was made with. Only RunStopped may get out.
    virtual void read(UnitResult& r, const Input& input, const WorkUnit& unit, PartPlanner& split,
                      const FolderHandle* folder) = 0;
    // A folder's entries; what it throws becomes the folder's one entry, a failure.
    virtual FolderListing list(const PendingFolder& folder) = 0;
};

// One worker thread's part of a run: takes tasks from `exchange` and does them with the
// reader `make` gives it, until nothing is left or the run stops. `make` is handed the
// sink through which the reader passes on the pieces of a long input as they fill.
// `chunk`: the size of the parts a large file is cut into.
void ServeTasks(Exchange& exchange, std::uint64_t chunk,
                const std::function<std::unique_ptr<TaskReader>(ResultSink& pieces)>& make);

} // namespace ravelin::cli
