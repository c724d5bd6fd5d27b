#include "cli/CliOptions.h"

#include <ravelin/Product.h>

#include "cli/ConsoleText.h"
#include "cli/Output.h"
#include "documents/DocumentReader.h"
#include "documents/FormatTable.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace ravelin::cli {
namespace {

constexpr char kName[] = "ravelin-extract";
constexpr int kMaxNesting = documents::DocumentReader::kMaxDepth;
constexpr int kMaxMimeNesting = documents::kMaxMimeNesting;
constexpr documents::ReadLimits kDefaultLimits;

bool parseSize(std::string_view v, std::uint64_t& out) {
    std::uint64_t n = 0;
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
    if (shift && n > (~std::uint64_t{0} >> shift))
        return false;
    out = n << shift;
    return true;
}

// A plain number, 0 allowed.
bool parseCount(std::string_view v, std::uint64_t& out) {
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
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    if (errno == EPIPE)
        Output::BrokenPipe();
    std::fprintf(stderr, "%s: cannot write the output: %s\n", kName, std::strerror(errno));
    return 2;
}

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

int bad(const char* what, std::string_view value) {
    // The value may be a name in any script; the console shows it as the user typed it.
    WriteText(stderr, std::string(kName) + ": " + what + " '" + std::string(value) + "'\nTry '" + kName +
                          " --help'.\n");
    return 2;
}

int printVersion() {
    std::printf("%s (%s) %s\n"
                "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
                "This is free software: you are free to change and redistribute it.\n"
                "There is NO WARRANTY, to the extent permitted by law.\n",
                kName, ravelin::product::kName, ravelin::product::kVersion);
    return finishedOutput();
}

// An option's value as the command line gave it.
struct Value {
    std::string_view text; // empty when there was none
    bool given = false;    // after "=", or in the next argument
    std::string_view word; // the whole argument that named the option, for messages
};

// What an option does: -1 to go on, or the exit status when the run ends here.
using Apply = int (*)(Options&, const Value&);

// Every option: its long name (without "--"), its letter (0: none), whether it takes a
// value, and what it does. A long name is taken whole, never shortened; a value comes
// after "=" or in the next argument, a letter's also in the rest of its argument ("-j4").
// Letters without a value may be bundled ("-uc"). getopt_long would also take a long name
// cut short ("--uniq") and word its own messages, which the tool has never done: hence a
// table of its own.
struct Option {
    std::string_view name;
    char letter;
    bool value;
    Apply apply;
};

template <bool Options::*Flag> int set(Options& o, const Value&) {
    o.*Flag = true;
    return -1;
}

// A number with an optional K, M or G suffix, at most `max`, into `out`.
template <typename T> bool sizeAtMost(const Value& v, std::uint64_t max, T& out) {
    std::uint64_t n = 0;
    if (!parseSize(v.text, n) || n > max)
        return false;
    out = static_cast<T>(n);
    return true;
}

constexpr std::uint64_t kAny = ~std::uint64_t{0};

constexpr Option kOptions[] = {
    {"help", 0, false, [](Options&, const Value&) { return printUsage(); }},
    {"version", 0, false, [](Options&, const Value&) { return printVersion(); }},
    {"files-with-matches", 'l', false, set<&Options::filesWithMatches>},
    {"files-without-match", 0, false, set<&Options::filesWithoutMatch>},
    {"quiet", 'q', false, set<&Options::quiet>},
    {"silent", 0, false, set<&Options::quiet>},
    {"no-messages", 's', false, set<&Options::noMessages>},
    {"unique", 'u', false, set<&Options::unique>},
    {"count", 'c', false, set<&Options::countOnly>},
    {"count-per-file", 0, false, set<&Options::countPerFile>},
    {"with-filename", 'H', false, set<&Options::withFileName>},
    {"null", '0', false, set<&Options::nulSeparated>},
    {"recursive", 'r', false, set<&Options::recursive>},
    {"dereference", 'L', false, set<&Options::followLinks>},
    {"no-progress", 0, false,
     [](Options& o, const Value&) {
         o.progress = false;
         return -1;
     }},
    {"max-count", 'm', true,
     [](Options& o, const Value& v) {
         return parseCount(v.text, o.maxCount) ? -1 : bad("invalid count", v.text);
     }},
    {"max-depth", 0, true,
     [](Options& o, const Value& v) {
         std::uint64_t n = 0;
         if (!parseCount(v.text, n) || n >= ~0u)
             return bad("invalid depth", v.text);
         o.maxDepth = static_cast<unsigned>(n);
         o.recursive = true;
         return -1;
     }},
    {"max-filesize", 0, true,
     [](Options& o, const Value& v) {
         return parseSize(v.text, o.maxFileSize) ? -1 : bad("invalid size", v.text);
     }},
    {"format", 0, true,
     [](Options& o, const Value& v) {
         if (!v.given)
             return bad("missing value for", v.word);
         if (v.text == "text")
             o.format = OutputFormat::Text;
         else if (v.text == "csv")
             o.format = OutputFormat::Csv;
         else if (v.text == "excel-csv")
             o.format = OutputFormat::ExcelCsv;
         else if (v.text == "jsonl")
             o.format = OutputFormat::Jsonl;
         else
             return bad("unknown format", v.text);
         return -1;
     }},
    {"include", 0, true,
     [](Options& o, const Value& v) {
         if (v.text.empty())
             return bad("missing pattern for", v.word);
         o.include.emplace_back(v.text);
         return -1;
     }},
    {"exclude", 0, true,
     [](Options& o, const Value& v) {
         if (v.text.empty())
             return bad("missing pattern for", v.word);
         o.exclude.emplace_back(v.text);
         return -1;
     }},
    {"jobs", 'j', true,
     [](Options& o, const Value& v) {
         return sizeAtMost(v, 1024, o.jobs) ? -1 : bad("invalid number of jobs", v.text);
     }},
    {"max-member-size", 0, true,
     [](Options& o, const Value& v) {
         return parseSize(v.text, o.maxMemberSize) ? -1 : bad("invalid size", v.text);
     }},
    {"max-ratio", 0, true,
     [](Options& o, const Value& v) {
         return sizeAtMost(v, kAny, o.maxRatio) ? -1 : bad("invalid ratio", v.text);
     }},
    {"max-cpu-time", 0, true,
     [](Options& o, const Value& v) {
         std::uint64_t n = 0;
         if (!parseCount(v.text, n) || n == 0 || n > 1'000'000'000)
             return bad("invalid number of seconds", v.text);
         o.maxCpuSeconds = static_cast<double>(n);
         return -1;
     }},
    // Not in the help: they let tests cut results into pieces, and put block boundaries,
    // anywhere.
    {"piece-size", 0, true,
     [](Options& o, const Value& v) {
         return sizeAtMost(v, std::uint64_t{1} << 30, o.pieceMatches) ? -1
                                                                      : bad("invalid piece size", v.text);
     }},
    {"block-size", 0, true,
     [](Options& o, const Value& v) {
         return sizeAtMost(v, std::uint64_t{1} << 30, o.block) ? -1 : bad("invalid block size", v.text);
     }},
};

// The option a long argument ("--name" or "--name=value") names, or null.
const Option* longOption(std::string_view word) {
    const std::string_view name = word.substr(2, word.find('=') - 2);
    for (const Option& option : kOptions)
        if (option.name == name && (option.value || name.size() + 2 == word.size()))
            return &option;
    return nullptr;
}

const Option* letterOption(char c) {
    for (const Option& option : kOptions)
        if (option.letter != 0 && option.letter == c)
            return &option;
    return nullptr;
}

} // namespace

int ParseCommandLine(int argc, char** argv, Options& o) {
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (optionsEnd || a == "-" || a.size() < 2 || a[0] != '-') {
            o.files.emplace_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnd = true;
            continue;
        }
        if (a.starts_with("--")) {
            const Option* option = longOption(a);
            if (!option)
                return bad("unknown option", a);
            Value v{{}, false, a};
            if (option->value) {
                const std::size_t equals = a.find('=');
                if (equals != std::string_view::npos)
                    v.text = a.substr(equals + 1), v.given = true;
                else if (i + 1 < argc)
                    v.text = argv[++i], v.given = true;
            }
            if (const int status = option->apply(o, v); status >= 0)
                return status;
            continue;
        }
        for (std::size_t k = 1; k < a.size(); ++k) {
            const Option* option = letterOption(a[k]);
            if (!option)
                return bad("unknown option", a.substr(k, 1));
            Value v{{}, false, a};
            if (option->value) {
                // The value is the rest of the argument, or the next one.
                v.text = a.substr(k + 1);
                v.given = !v.text.empty();
                if (!v.given && i + 1 < argc)
                    v.text = argv[++i], v.given = true;
            }
            if (const int status = option->apply(o, v); status >= 0)
                return status;
            if (option->value)
                break;
        }
    }
    if (o.files.empty())
        o.files.emplace_back("-");
    return -1;
}

} // namespace ravelin::cli
