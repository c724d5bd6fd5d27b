/*
 * Turns the command line into an Options object and answers --help and --version itself.
 * ParseCommandLine walks the arguments once, left to right; numbers go through parseSize or
 * parseCount, and a refused value goes to bad, which prints the reason. A result of -1 means that
 * the options are complete and the run can go on; 0 or 2 means that the command ends here, done or
 * failed, and the options may then be only partly filled.
 */
#include "CliOptions.h"

#include <ravelin/Product.h>

#include "ConsoleText.h"
#include "DocumentReader.h"
#include "FormatTable.h"
#include "Report.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace ravelin::cli {
namespace {

constexpr char kName[] = "ravelin-extract";
// The help prints both nesting limits from the reader's own constants, so it cannot drift from
// them.
constexpr int kMaxNesting = documents::DocumentReader::kMaxDepth;
constexpr int kMaxMimeNesting = documents::kMaxMimeNesting;
constexpr documents::ReadLimits kDefaultLimits;

// Reads a whole number above 0 with an optional suffix in powers of 1024: 4K gives 4 << 10 = 4096.
// Only K has a lower-case form. A sign, a space or anything after the suffix is refused, and out
// is left alone on failure.
bool parseSize(std::string_view v, std::uint64_t& out) {
    std::uint64_t n = 0;
    // A missing number and one too large for 64 bits both show in ec; r.ptr marks where the digits
    // end and the suffix starts.
    const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    if (r.ec != std::errc{} || n == 0)
        return false;
    std::string_view rest(r.ptr, static_cast<std::size_t>(v.data() + v.size() - r.ptr));
    unsigned shift = 0;
    if (rest == "K" || rest == "k")
        shift = 10;
    else if (rest == "M")
        shift = 20;
    else if (rest == "G")
        shift = 30;
    else if (!rest.empty())
        return false;
    // Checked before the shift, which would drop high bits silently: with G the largest n is 2^34
    // - 1.
    if (shift && n > (~std::uint64_t{0} >> shift))
        return false;
    out = n << shift;
    return true;
}

// A plain number, 0 allowed.
bool parseCount(std::string_view v, std::uint64_t& out) {
    // The pointer test refuses trailing text, so 12x fails, though out then already holds 12; a
    // caller must not use it after false.
    const auto r = std::from_chars(v.data(), v.data() + v.size(), out);
    return r.ec == std::errc{} && r.ptr == v.data() + v.size() && !v.empty();
}

// Words on lines of at most 88 characters.
std::string wrapped(const std::string& text) {
    std::string out;
    std::size_t lineStart = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos)
            end = text.size();
        // The 1 stands for the space before the word. After 80 characters a word of 7 makes 88 and
        // stays; one of 8 makes 89 and starts a new line. A word longer than the limit is not cut
        // but gets a line of its own.
        if (out.size() > lineStart && out.size() - lineStart + (end - pos) + 1 > 88) {
            out += '\n';
            lineStart = out.size();
        } else if (out.size() > lineStart) {
            out += ' ';
        }
        out.append(text, pos, end - pos);
        pos = end + 1;
    }
    return out + "\n";
}

// What --help and --version printed must have reached their reader: a failed write is
// a failure, not a success.
int finishedOutput() {
    // stdout is buffered, so a full disk or a closed pipe may show only at the flush; ferror also
    // catches a write that failed earlier.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    // EPIPE means that the reader has closed its end of the pipe, which Output handles apart from
    // other write errors.
    if (errno == EPIPE)
        Output::BrokenPipe();
    std::fprintf(stderr, "%s: cannot write the output: %s\n", kName, std::strerror(errno));
    return 2;
}

// The arguments after the text must match its conversions in order and type: the name, three
// limits as unsigned long long, the paragraph on formats, then two depths as int. Those limits
// follow ReadLimits, with budgetFloor shifted by 20 to turn bytes into MiB, while the defaults 1G
// and 100 are literal text. The string from wrapped is a temporary that lives until printf
// returns.
int printUsage() {
    std::printf(
        "Usage: %s [OPTION...] [FILE...]\n"
        "Print the e-mail addresses found in each FILE, one per line, in the order they occur.\n"
        "With no FILE, or when FILE is -, read standard input.\n"
        "\n"
        "Output:\n"
        "  -u, --unique          print each address once, the first time it occurs (letter case ignored)\n"
        "  -c, --count           print only the number of addresses\n"
        "      --count-per-file  print each file with its number of addresses\n"
        "  -H, --with-filename   put the file's name before each address (archive.zip:member for a member)\n"
        "      --format=FORMAT   text (default), csv, excel-csv or jsonl: address, file, byte offset\n"
        "                        and line. csv is RFC 4180 (UTF-8, commas) for other programs;\n"
        "                        excel-csv opens in Excel set up for Russian by a double click:\n"
        "                        UTF-8 with a byte-order mark, fields separated by ';', and a '\n"
        "                        before a field that starts with = + - or @, so that it stays text\n"
        "  -0, --null            end each address, and each file name, with a NUL byte instead of a\n"
        "                        line break or colon\n"
        "  -l, --files-with-matches  print only the names of the files that hold an address\n"
        "      --files-without-match  print only the names of the files that hold none\n"
        "  -m, --max-count=N     report at most N addresses of each file\n"
        "  -q, --quiet           print nothing; stop at the first address (exit status 0)\n"
        "  -s, --no-messages     say nothing of the inputs that cannot be read (the exit status\n"
        "                        still does)\n"
        "\n"
        "  A file above is each file read and each member of an archive or mail\n"
        "  (archive.zip:member). Names are printed as the system gives their bytes; in jsonl a\n"
        "  byte that is not part of valid UTF-8 is written as \\udcXX (XX its value, 80-ff),\n"
        "  which no valid name can hold.\n"
        "\n"
        "Input:\n"
        "  -r, --recursive       read the folders among the FILEs with everything in them, in name order\n"
        "  -L, --dereference     follow symbolic links while reading folders\n"
        "      --max-depth=N     read folders as -r does, at most N levels below each FILE (0: none)\n"
        "      --max-filesize=SIZE  leave out files larger than SIZE (K, M, G suffixes)\n"
        "      --include=GLOB    read only the files and archive members whose name matches GLOB\n"
        "                        (repeatable)\n"
        "      --exclude=GLOB    leave out files, folders and archive members whose name matches\n"
        "                        GLOB (repeatable)\n"
        "  -j, --jobs=N          read with N threads (default: one per core); the output stays in order\n"
        "      --max-member-size=SIZE  leave out a compressed file or archive member that expands\n"
        "                        past SIZE (K, M, G suffixes; default 1G)\n"
        "      --max-ratio=N     leave out a member that expands more than N times its compressed\n"
        "                        size (default 100); an input with all it holds may expand N times\n"
        "                        its size and %llu MiB more, in %llu members at most\n"
        "      --max-cpu-time=SECONDS  give up an input, with all it holds, once reading it has\n"
        "                        taken SECONDS of processor time and a second more for each MiB\n"
        "                        of it (default %llu); what was read before is kept\n"
        "\n"
        "      --no-progress     show no progress line (otherwise shown on standard error when\n"
        "                        it is a terminal and a run takes longer than a second)\n"
        "  --help                show this help and exit\n"
        "  --version             show the version and exit\n"
        "\n"
        "%s"
        "\n"
        "Limits: archives and compressed files are read %d deep inside one another, and mail\n"
        "attachments as deep; MIME parts %d deep inside one message. A run of address\n"
        "characters longer than 16 MiB is skipped with a message.\n"
        "\n"
        "Exit status: 0 when an address was found, 1 when none was, 2 when an input could\n"
        "not be read (the reason goes to standard error; the other inputs are still read)\n"
        "or the output could not be written.\n",
        kName, static_cast<unsigned long long>(kDefaultLimits.budgetFloor >> 20),
        static_cast<unsigned long long>(kDefaultLimits.maxMembers),
        static_cast<unsigned long long>(kDefaultLimits.maxCpuSeconds),
        wrapped("Files are recognised by their content. Besides plain text this build reads: " +
                documents::ReadableFormats() + ".")
            .c_str(),
        kMaxNesting, kMaxMimeNesting);
    return finishedOutput();
}

// Returns 2 after printing, so that a caller can report and leave in one statement. The value
// stands in quotes and is empty when the option had none, as with --jobs at the end of the line.
int bad(const char* what, std::string_view value) {
    // The value may be a name in any script; the console shows it as the user typed it.
    WriteText(stderr, std::string(kName) + ": " + what + " '" + std::string(value) + "'\nTry '" + kName +
                          " --help'.\n");
    return 2;
}

} // namespace

// Flags just set a field, so their order does not matter. Of a repeated option with a single value
// the last one counts, while files and patterns add up. The first error, --help or --version ends
// the walk at once, and the arguments after it are not looked at.
int ParseCommandLine(int argc, char** argv, Options& o) {
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // A lone - is taken as a file, and so is an empty argument; the size test also keeps a[0]
        // in range. After -- everything is a file, even -u.
        if (optionsEnd || a == "-" || a.size() < 2 || a[0] != '-') {
            o.files.emplace_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnd = true;
            continue;
        }
        // An option's value: after "=" or in the next argument.
        std::string_view value;
        bool hasValue = false;
        // In --max-count=5 the = is at index 11 and the value is what follows. In --max-count 5
        // the next argument is taken and i moves past it, so the loop does not read it as a file.
        // --max-count= gives an empty value but still returns true, so refusing that is left to
        // the code that uses the value.
        auto takeValue = [&](std::string_view name) {
            if (a.size() > name.size() && a[name.size()] == '=') {
                value = a.substr(name.size() + 1);
                hasValue = true;
            } else if (a == name && i + 1 < argc) {
                value = argv[++i];
                hasValue = true;
            }
            return hasValue;
        };
        // Matches the whole name, alone or followed by =, so --max-counts is no match. Equality is
        // tested first, so a[name.size()] is read only when the argument is longer than the name.
        auto is = [&](std::string_view name) {
            return a == name || (a.starts_with(name) && a[name.size()] == '=');
        };
        if (a.starts_with("--")) {
            // Options without a value are compared whole, so --quiet=1 matches none of them and
            // ends at the unknown option.
            if (a == "--help") {
                return printUsage();
            } else if (a == "--version") {
                std::printf(
                    "%s (%s) %s\n"
                    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
                    "This is free software: you are free to change and redistribute it.\n"
                    "There is NO WARRANTY, to the extent permitted by law.\n",
                    kName, ravelin::product::kName, ravelin::product::kVersion);
                return finishedOutput();
            } else if (a == "--files-with-matches") {
                o.filesWithMatches = true;
            } else if (a == "--files-without-match") {
                o.filesWithoutMatch = true;
            } else if (a == "--quiet" || a == "--silent") {
                o.quiet = true;
            } else if (a == "--no-messages") {
                o.noMessages = true;
            } else if (is("--max-count")) {
                // parseCount writes straight into the option, and 0 is accepted.
                if (!takeValue("--max-count") || !parseCount(value, o.maxCount))
                    return bad("invalid count", value);
            } else if (is("--max-depth")) {
                std::uint64_t n = 0;
                // The largest unsigned value and all above it are refused, so the cast below keeps
                // the number as given.
                if (!takeValue("--max-depth") || !parseCount(value, n) || n >= ~0u)
                    return bad("invalid depth", value);
                o.maxDepth = static_cast<unsigned>(n);
                // A depth only matters while folders are read, so giving one turns that on without
                // -r.
                o.recursive = true;
            } else if (is("--max-filesize")) {
                if (!takeValue("--max-filesize") || !parseSize(value, o.maxFileSize))
                    return bad("invalid size", value);
            } else if (a == "--unique") {
                o.unique = true;
            } else if (a == "--count") {
                o.countOnly = true;
            } else if (a == "--count-per-file") {
                o.countPerFile = true;
            } else if (a == "--with-filename") {
                o.withFileName = true;
            } else if (a == "--null") {
                o.nulSeparated = true;
            } else if (a == "--recursive") {
                o.recursive = true;
            } else if (a == "--dereference") {
                o.followLinks = true;
            } else if (a == "--no-progress") {
                o.progress = false;
            } else if (is("--format")) {
                // --format= gets past this test with an empty value and is refused below as an
                // unknown format. The names are compared exactly, so CSV is not csv.
                if (!takeValue("--format"))
                    return bad("missing value for", a);
                if (value == "text")
                    o.format = OutputFormat::Text;
                else if (value == "csv")
                    o.format = OutputFormat::Csv;
                else if (value == "excel-csv")
                    o.format = OutputFormat::ExcelCsv;
                else if (value == "jsonl")
                    o.format = OutputFormat::Jsonl;
                else
                    return bad("unknown format", value);
            } else if (is("--include") || is("--exclude")) {
                // is() has already matched one of the two names, so the prefix is enough to tell
                // them apart.
                const bool include = a.starts_with("--include");
                if (!takeValue(include ? "--include" : "--exclude") || value.empty())
                    return bad("missing pattern for", a);
                (include ? o.include : o.exclude).emplace_back(value);
            } else if (is("--jobs")) {
                std::uint64_t n = 0;
                // parseSize refuses 0, so the default number of threads is had by leaving the
                // option out. A suffix works here too: 1K is 1024, the highest number allowed.
                if (!takeValue("--jobs") || !parseSize(value, n) || n > 1024)
                    return bad("invalid number of jobs", value);
                o.jobs = static_cast<unsigned>(n);
            } else if (is("--max-member-size")) {
                if (!takeValue("--max-member-size") || !parseSize(value, o.maxMemberSize))
                    return bad("invalid size", value);
            } else if (is("--max-ratio")) {
                std::uint64_t n = 0;
                // The ratio is read as a whole number of at least 1, so 2.5 is refused although
                // the field is a double.
                if (!takeValue("--max-ratio") || !parseSize(value, n))
                    return bad("invalid ratio", value);
                o.maxRatio = static_cast<double>(n);
            } else if (is("--max-cpu-time")) {
                std::uint64_t n = 0;
                // parseCount takes no suffix and lets 0 through, so 0 is refused here on its own.
                if (!takeValue("--max-cpu-time") || !parseCount(value, n) || n == 0 || n > 1'000'000'000)
                    return bad("invalid number of seconds", value);
                o.maxCpuSeconds = static_cast<double>(n);
            } else if (is("--piece-size")) {
                // Not in the help either: lets tests cut results into pieces anywhere.
                std::uint64_t n = 0;
                // 1G is exactly 1 << 30 and just passes; 0 is already refused by parseSize.
                if (!takeValue("--piece-size") || !parseSize(value, n) || n > (std::uint64_t{1} << 30))
                    return bad("invalid piece size", value);
                o.pieceMatches = static_cast<std::size_t>(n);
            } else if (is("--block-size")) {
                // Not in the help: lets tests put block boundaries anywhere.
                std::uint64_t n = 0;
                if (!takeValue("--block-size") || !parseSize(value, n) || n > (std::uint64_t{1} << 30))
                    return bad("invalid block size", value);
                o.block = static_cast<std::size_t>(n);
            } else {
                return bad("unknown option", a);
            }
            continue;
        }
        // Letters may be joined: -uc sets both flags. They take effect one by one, so in -ux the u
        // is already set when x is refused.
        for (std::size_t k = 1; k < a.size(); ++k) {
            const char c = a[k];
            if (c == 'u') {
                o.unique = true;
            } else if (c == 'c') {
                o.countOnly = true;
            } else if (c == 'H') {
                o.withFileName = true;
            } else if (c == 'r') {
                o.recursive = true;
            } else if (c == 'L') {
                o.followLinks = true;
            } else if (c == '0') {
                o.nulSeparated = true;
            } else if (c == 'l') {
                o.filesWithMatches = true;
            } else if (c == 'q') {
                o.quiet = true;
            } else if (c == 's') {
                o.noMessages = true;
            } else if (c == 'j' || c == 'm') {
                // The value is the rest of the argument, or the next one.
                std::string_view v = a.substr(k + 1);
                // -j4 and -uj4 carry the value in the same argument, -j 4 in the next one, which
                // ++i then skips. With nothing left v stays empty, and the parser refuses it.
                if (v.empty() && i + 1 < argc)
                    v = argv[++i];
                std::uint64_t n = 0;
                if (c == 'm') {
                    if (!parseCount(v, o.maxCount))
                        return bad("invalid count", v);
                    // The rest of this argument was the value, so the loop must not go on to read
                    // its characters as letters.
                    break;
                }
                // The same range as for --jobs: 1 to 1024.
                if (!parseSize(v, n) || n > 1024)
                    return bad("invalid number of jobs", v);
                o.jobs = static_cast<unsigned>(n);
                break;
            } else {
                // Shows just the letter that was refused, not the whole argument.
                return bad("unknown option", std::string_view(&a[k], 1));
            }
        }
    }
    // Also reached when only options were given: -u alone reads standard input.
    if (o.files.empty())
        o.files.emplace_back("-");
    // No exit status is negative here, so -1 cannot be mistaken for the 0 of --help or the 2 of an
    // error.
    return -1;
}

} // namespace ravelin::cli
