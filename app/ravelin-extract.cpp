// ravelin-extract: prints the e-mail addresses in files (or standard input), one per
// line, with the program's own matcher. Reads in blocks, so a file of any size takes
// bounded memory.

#include "AddressMatcher.h"
#include "Utf8CommandLine.h"

#include <ravelin/Product.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr char kName[] = "ravelin-extract";
constexpr std::size_t kDefaultBlock = std::size_t{1} << 20;
// An unfinished run of address characters is kept across blocks up to sixteen blocks
// (and at least 64 KiB); a longer one (no real address is) is given up, so that memory
// stays bounded.
std::size_t maxKept(std::size_t block) {
    // The default block of 1 MiB gives 16 MiB; a block size of 1 still gives 65536, not 16.
    return std::max<std::size_t>(16 * block, std::size_t{1} << 16);
}

void setBinary(std::FILE* f) {
#ifdef _WIN32
    // In text mode Windows would write each "\n" as two bytes and take a Ctrl-Z in the input for
    // its end.
    _setmode(_fileno(f), _O_BINARY);
#else
    (void)f;
#endif
}

void printUsage(std::FILE* to) {
    std::fprintf(to,
                 "Usage: %s [-u] [-c] [FILE...]\n"
                 "Print the e-mail addresses found in each FILE, one per line, in the order they occur.\n"
                 "With no FILE, or when FILE is -, read standard input.\n"
                 "\n"
                 "  -u         print each address once, the first time it occurs (letter case ignored)\n"
                 "  -c         print only the number of addresses\n"
                 "  --help     show this help and exit\n"
                 "  --version  show the version and exit\n"
                 "\n"
                 "Exit status: 0 when an address was found, 1 when none was, 2 when a file\n"
                 "could not be read or the output could not be written.\n",
                 kName);
}

// Buffered standard output; remembers the first failure.
class Output {
public:
    Output() { buffer_.reserve(kSize); }
    void line(std::string_view s) {
        // Makes room before appending, so the buffer stays within kSize and a line too long for
        // it, written directly below, still comes out after the lines before it.
        if (buffer_.size() + s.size() + 1 > kSize)
            flush();
        if (s.size() + 1 > kSize) {
            write(s);
            write("\n");
            return;
        }
        buffer_.append(s);
        buffer_.push_back('\n');
    }
    bool flush() {
        if (!buffer_.empty())
            write(buffer_);
        buffer_.clear();
        if (std::fflush(stdout) != 0 && ok_)
            fail();
        return ok_;
    }
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

private:
    static constexpr std::size_t kSize = std::size_t{1} << 16;
    void write(std::string_view s) {
        // After a failure nothing more is written, so errno is read just once, right after the
        // call that failed.
        if (ok_ && std::fwrite(s.data(), 1, s.size(), stdout) != s.size())
            fail();
    }
    void fail() {
        ok_ = false;
        error_ = std::strerror(errno);
    }
    std::string buffer_;
    std::string error_;
    bool ok_ = true;
};

// Where the addresses go: counted, printed, and filtered to the first of each.
class Sink {
public:
    Sink(bool unique, bool countOnly, Output& out) : unique_(unique), countOnly_(countOnly), out_(out) {}
    void operator()(std::string_view address) {
        if (unique_) {
            std::string key(address);
            for (char& c : key)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            if (!seen_.insert(std::move(key)).second)
                return;
        }
        ++count_;
        if (!countOnly_)
            out_.line(address);
    }
    std::size_t count() const { return count_; }

private:
    bool unique_;
    bool countOnly_;
    Output& out_;
    std::unordered_set<std::string> seen_;
    std::size_t count_ = 0;
};

// `error` is filled only when `ok` is false. `gaveUpLongRun` is independent of both: a file read
// to its end can have it set.
struct ReadResult {
    bool ok = true;
    std::string error;
    bool gaveUpLongRun = false;
};

// Reads `in` in blocks; the unfinished tail of each block (a possible address the block
// boundary cuts) is kept and scanned again with the next one.
ReadResult scan(std::FILE* in, std::size_t block, Sink& sink) {
    ReadResult result;
    std::vector<char> buffer(block * 2);
    std::vector<ravelin::AddressSpan> found;
    std::size_t kept = 0;
    bool skipping = false; // inside a run given up, until its end
    for (;;) {
        // Grows only when the kept tail is longer than one block: with a block of 4 the buffer
        // starts at 8, and a tail of 6 needs 10. resize preserves the tail at the front.
        if (buffer.size() < kept + block)
            buffer.resize(kept + block);
        const std::size_t n = std::fread(buffer.data() + kept, 1, block, in);
        // A short read means either the end or an error, so ferror has to be asked before the end
        // is assumed. Addresses from earlier blocks have already gone to the sink by then.
        if (n < block && std::ferror(in)) {
            result.ok = false;
            result.error = std::strerror(errno);
            return result;
        }
        // An input of exactly 8 bytes with a block of 4 takes three reads: 4, 4 and 0. The empty
        // one marks the end and lets the kept tail be scanned as final.
        const bool last = n < block;
        std::string_view text(buffer.data(), kept + n);
        if (skipping) {
            // Nothing was kept when the run was given up, so the text starts with the run's
            // continuation. If that fills the whole read, skipping goes on into the next one.
            text.remove_prefix(ravelin::AddressRunLength(text));
            skipping = text.empty();
        }
        found.clear();
        const std::size_t resume = ravelin::ScanAddressBlock(text, last, found);
        // The spans count from the start of `text` and point into the buffer, so they must be used
        // before the tail is moved over those bytes.
        for (const ravelin::AddressSpan& s : found)
            sink(text.substr(s.pos, s.len));
        if (last)
            return result;
        kept = text.size() - resume;
        if (kept > maxKept(block)) {
            // Only address characters from `resume` on: skip them and the rest of the run.
            result.gaveUpLongRun = skipping = true;
            kept = 0;
        } else if (kept > 0) {
            // The tail may overlap its new place, hence memmove. It is taken from `text`, not from
            // the buffer's start, because skipping may have cut off a prefix.
            std::memmove(buffer.data(), text.data() + resume, kept);
        }
    }
}

struct Options {
    bool unique = false;
    bool countOnly = false;
    std::size_t block = kDefaultBlock;
    std::vector<std::string> files;
};

// Returns -1 to go on, or the exit status.
int parse(int argc, char** argv, Options& o) {
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // File names and options may be mixed. After "--" even "-u" is a name, but "-" still means
        // standard input, since main looks at the name alone.
        if (optionsEnd || a == "-" || a.size() < 2 || a[0] != '-') {
            o.files.emplace_back(a);
        } else if (a == "--") {
            optionsEnd = true;
        } else if (a == "--help") {
            printUsage(stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("%s (%s) %s\n", kName, ravelin::product::kName, ravelin::product::kVersion);
            return 0;
        } else if (a.starts_with("--block-size=")) {
            // Not in the help: lets tests put block boundaries anywhere.
            const std::string_view v = a.substr(13);
            std::size_t n = 0;
            const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
            // The whole value must be a number: "12x" stops before its end and is refused. Zero is
            // refused because a read of 0 bytes would never count as shorter than the block, and
            // scan would not end.
            if (r.ec != std::errc{} || r.ptr != v.data() + v.size() || n == 0) {
                std::fprintf(stderr, "%s: invalid block size '%.*s'\n", kName, static_cast<int>(v.size()),
                             v.data());
                return 2;
            }
            o.block = n;
        } else if (a[1] != '-') {
            // Letters can be combined: "-uc" sets both options, which counts the distinct
            // addresses.
            for (const char c : a.substr(1)) {
                if (c == 'u') {
                    o.unique = true;
                } else if (c == 'c') {
                    o.countOnly = true;
                } else {
                    std::fprintf(stderr, "%s: unknown option '-%c'\nTry '%s --help'.\n", kName, c, kName);
                    return 2;
                }
            }
        } else {
            std::fprintf(stderr, "%s: unknown option '%s'\nTry '%s --help'.\n", kName, argv[i], kName);
            return 2;
        }
    }
    if (o.files.empty())
        o.files.emplace_back("-");
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    // Owns the bytes that the pointers in `utf8Argv` refer to, so it must stay unchanged while
    // they are in use. parse reads `argc` entries, so as many have to come back.
    std::vector<std::string> arguments = ravelin::Utf8Arguments(argc, argv);
    std::vector<char*> utf8Argv;
    for (std::string& a : arguments)
        utf8Argv.push_back(a.data());
    Options options;
    if (const int status = parse(argc, utf8Argv.data(), options); status >= 0)
        return status;

    setBinary(stdout);
    Output out;
    // One sink serves all inputs, so -u drops an address already seen in an earlier file, and the
    // count is the total.
    Sink sink(options.unique, options.countOnly, out);
    bool failed = false;
    for (const std::string& name : options.files) {
        const bool isStdin = name == "-";
        std::FILE* in = isStdin ? stdin : ravelin::OpenUtf8File(name, "rb");
        const char* shown = isStdin ? "(standard input)" : name.c_str();
        // An input that cannot be opened doesn't stop the others; it only makes the final status
        // 2.
        if (!in) {
            std::fprintf(stderr, "%s: %s: %s\n", kName, shown, std::strerror(errno));
            failed = true;
            continue;
        }
        if (isStdin)
            setBinary(stdin);
        const ReadResult r = scan(in, options.block, sink);
        if (!isStdin)
            std::fclose(in);
        if (!r.ok) {
            std::fprintf(stderr, "%s: %s: %s\n", kName, shown, r.error.c_str());
            failed = true;
        }
        // Giving up a run is reported but leaves the exit status alone.
        if (r.gaveUpLongRun)
            std::fprintf(stderr, "%s: %s: skipped a run of address characters longer than %zu bytes\n", kName,
                         shown, maxKept(options.block));
        // Once the output has failed, reading further inputs would be wasted work. As lines are
        // buffered, a failure may show up only some files later, or at the final flush.
        if (!out.ok())
            break;
    }
    // Can bypass `out`, because the sink hands it no lines when only counting.
    if (options.countOnly)
        std::printf("%zu\n", sink.count());
    // Has to come before the status is chosen: it writes the remaining lines and flushes stdout,
    // including the count printed above, and a failure here overrides the other results.
    if (!out.flush()) {
        std::fprintf(stderr, "%s: cannot write the output: %s\n", kName, out.error().c_str());
        return 2;
    }
    // A failed input outranks the matches: with one file unreadable and addresses found in
    // another, the status is 2, not 0.
    if (failed)
        return 2;
    return sink.count() > 0 ? 0 : 1;
}
