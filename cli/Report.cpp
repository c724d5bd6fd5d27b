#include "cli/Report.h"

#include "base/Utf8Check.h"
#include "cli/ConsoleText.h"
#include "documents/FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace ravelin::cli {
namespace {

// A CSV field, quoted when it must be. Excel on a Russian system reads a decimal comma,
// so its fields are separated by ';'; it also takes a field that starts with = + - or @
// for a formula (an address may start with '-', a file name with any of them), which a
// ' in front keeps as the text it is.
void appendCsv(std::string& to, std::string_view field, OutputFormat format) {
    const bool excel = format == OutputFormat::ExcelCsv;
    const std::string_view special = excel ? ";\"\r\n" : ",\"\r\n";
    const bool formula =
        excel && !field.empty() && std::string_view("=+-@\t").find(field[0]) != std::string_view::npos;
    if (field.find_first_of(special) == std::string_view::npos) {
        if (formula)
            to += '\'';
        to += field;
        return;
    }
    to += '"';
    if (formula)
        to += '\'';
    for (const char c : field) {
        if (c == '"')
            to += '"';
        to += c;
    }
    to += '"';
}

char csvSeparator(OutputFormat format) {
    return format == OutputFormat::ExcelCsv ? ';' : ',';
}

// The length of the valid UTF-8 sequence at the start of `s`, 0 when there is none.
std::size_t utf8Length(std::string_view s) {
    const auto c = static_cast<unsigned char>(s[0]);
    const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    return len > 1 && (len > s.size() || !IsValidUtf8(s.substr(0, len))) ? 0 : len;
}

// A JSON string. A name need not be UTF-8, and JSON text must be: each byte that is not
// part of valid UTF-8 is written as the lone surrogate U+DC00 + byte, which valid UTF-8
// cannot hold, so that the name's bytes can be told back exactly.
void appendJson(std::string& to, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    to += '"';
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            const std::size_t len = utf8Length(s.substr(i));
            if (len == 0) {
                to += "\\udc";
                to += kHex[u >> 4];
                to += kHex[u & 15];
                ++i;
            } else {
                to.append(s.substr(i, len));
                i += len;
            }
            continue;
        }
        if (c == '"' || c == '\\') {
            to += '\\';
            to += c;
        } else if (u < 0x20) {
            to += "\\u00";
            to += kHex[u >> 4];
            to += kHex[u & 15];
        } else {
            to += c;
        }
        ++i;
    }
    to += '"';
}

} // namespace

bool AddressSet::insert(std::string_view key) {
    const std::uint64_t hash = std::hash<std::string_view>{}(key);
    Table& table = tables_[(hash >> 56) & 255];
    if (4 * (table.count + 1) > 3 * table.capacity)
        grow(table);
    const std::uint64_t low = hash & (kMaxSlots - 1);
    const std::size_t mask = table.capacity - 1;
    for (std::size_t i = low & mask;; i = (i + 1) & mask) {
        std::uint64_t& slot = table.cells[i];
        if (slot == 0) {
            slot = low << kRefBits | store(key);
            ++table.count;
            ++count_;
            return true;
        }
        if (slot >> kRefBits == low && at(slot & kRefMask) == key)
            return false;
    }
}

void AddressSet::grow(Table& table) {
    if (table.capacity >= kMaxSlots) {
        if (table.count + 1 < table.capacity)
            return; // fuller than is quick, but still room
        throw std::length_error("too many different addresses to keep for -u");
    }
    const std::size_t capacity = table.capacity ? 2 * table.capacity : 16;
    auto cells = std::make_unique<std::uint64_t[]>(capacity);
    const std::size_t mask = capacity - 1;
    for (std::size_t j = 0; j < table.capacity; ++j) {
        const std::uint64_t s = table.cells[j];
        if (s == 0)
            continue;
        std::size_t i = (s >> kRefBits) & mask;
        while (cells[i] != 0)
            i = (i + 1) & mask;
        cells[i] = s;
    }
    table.cells = std::move(cells);
    table.capacity = capacity;
}

// The key's length (seven bits a byte, the last without the top bit), then its bytes.
// The place is one more than block and offset, so that no slot in use is 0.
std::uint64_t AddressSet::store(std::string_view key) {
    const std::size_t need = key.size() + 10;
    if (kBlock - used_ < need) {
        if ((blocks_.size() + 1) << kPosBits > kRefMask)
            throw std::length_error("too many different addresses to keep for -u");
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(std::max(kBlock, need)));
        used_ = 0;
    }
    const std::uint64_t ref = ((std::uint64_t{blocks_.size()} - 1) << kPosBits | used_) + 1;
    char* p = blocks_.back().get() + used_;
    std::size_t n = key.size();
    for (; n >= 0x80; n >>= 7)
        *p++ = static_cast<char>(0x80 | (n & 0x7f));
    *p++ = static_cast<char>(n);
    std::memcpy(p, key.data(), key.size());
    // A key longer than a block has one to itself.
    used_ =
        key.size() + 10 > kBlock ? kBlock : static_cast<std::size_t>(p - blocks_.back().get()) + key.size();
    return ref;
}

std::string_view AddressSet::at(std::uint64_t ref) const {
    --ref;
    const char* p = blocks_[ref >> kPosBits].get() + (ref & (kBlock - 1));
    std::size_t n = 0;
    for (int shift = 0;; shift += 7) {
        const auto c = static_cast<unsigned char>(*p++);
        n |= std::size_t{c & 0x7fu} << shift;
        if (c < 0x80)
            break;
    }
    return {p, n};
}

Output::Output(std::FILE* to) : to_(to), piped_(IsPipe(to)) {
    buffer_.reserve(kSize);
    // The buffer here is the only one: lines reach the stream whole.
    std::setvbuf(to_, nullptr, _IONBF, 0);
}

void Output::BrokenPipe() {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
#endif
}

void Output::failed() {
    const int error = errno;
    ok_ = false;
    error_ = std::strerror(error);
    buffer_.clear();
    if (error == EPIPE)
        BrokenPipe();
}

void Output::put(std::string_view s) {
    if (ok_ && !s.empty() && beforeWrite)
        beforeWrite(beforeWriteData);
    if (ok_ && !s.empty() && !WriteText(to_, s))
        failed();
    written_ += s.size();
}

void Output::drain() {
    put(buffer_);
    buffer_.clear();
}

void Output::checkReader() {
    if (!piped_ || !ok_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - checked_ < std::chrono::milliseconds(250))
        return;
    checked_ = now;
    if (PipeReaderGone(to_)) {
        errno = EPIPE;
        failed();
    }
}

bool Output::flush() {
    if (!buffer_.empty())
        drain();
    if (ok_ && std::fflush(to_) != 0)
        failed();
    return ok_;
}

Report::Report(const Options& options, Output& out, std::FILE* messages)
    : options_(options), out_(out), messages_(messages) {
    // The mark tells Excel the file is UTF-8 (it would read windows-1251 otherwise).
    if (options_.format == OutputFormat::ExcelCsv && !options_.quiet)
        out_.write("\xef\xbb\xbf");
    if ((options_.format == OutputFormat::Csv || options_.format == OutputFormat::ExcelCsv) &&
        !options_.countOnly && !options_.quiet && !options_.listsFiles()) {
        std::string header = options_.countPerFile ? "file,count\n" : "address,file,offset,line\n";
        std::replace(header.begin(), header.end(), ',', csvSeparator(options_.format));
        out_.write(header);
    }
}

void Report::add(const UnitResult& unit) {
    if (!unit.messages.empty() && options_.noMessages) {
        for (const UnitResult::Message& m : unit.messages)
            failed_ = failed_ || m.failure;
    } else if (!unit.messages.empty()) {
        out_.flush(); // what came before a message is seen before it
        if (beforeMessage_)
            beforeMessage_(beforeMessageData_);
        for (const UnitResult::Message& m : unit.messages) {
            WriteText(messages_, "ravelin-extract: " + m.text + "\n");
            failed_ = failed_ || m.failure;
        }
        std::fflush(messages_);
    }
    if (options_.addressesOnly()) {
        // The readers kept the addresses as the text to print.
        out_.write(unit.addresses);
        count_ += unit.counted;
        return;
    }
    std::size_t m = 0;
    for (std::size_t d = 0; d < unit.documentCount(); ++d) {
        if (d > 0 || !unit.continues || !inDocument_) {
            endDocument();
            document_ = unit.document(d);
            inDocument_ = true;
            documentCount_ = 0;
            lineBase_ = 0;
        }
        // A piece that goes on with a file counts its lines from its own start.
        for (; m < unit.matches.size() && unit.matches[m].document == d; ++m) {
            const UnitResult::Match& x = unit.matches[m];
            address(std::string_view(unit.addresses.data() + x.at, x.len), document_, x.offset,
                    x.line ? x.line + lineBase_ : 0);
        }
    }
    lineBase_ += unit.newlines;
    count_ += unit.counted;
}

void Report::address(std::string_view address, std::string_view document, std::uint64_t offset,
                     std::uint64_t line) {
    if (documentCount_ >= options_.maxCount)
        return;
    if (options_.unique) {
        key_.assign(address);
        for (char& c : key_)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        if (!seen_.insert(key_))
            return;
    }
    ++count_;
    if (++documentCount_ == 1 && options_.filesWithMatches && !options_.quiet) {
        line_.clear();
        appendName(document);
        out_.write(line_);
    }
    if (options_.countOnly || options_.countPerFile || options_.quiet || options_.listsFiles())
        return;
    line_.clear();
    switch (options_.format) {
    case OutputFormat::Text:
        if (options_.withFileName) {
            line_ += document;
            line_ += options_.nulSeparated ? '\0' : ':';
        }
        line_ += address;
        line_ += options_.nulSeparated ? '\0' : '\n';
        break;
    case OutputFormat::Csv:
    case OutputFormat::ExcelCsv: {
        const char separator = csvSeparator(options_.format);
        appendCsv(line_, address, options_.format);
        line_ += separator;
        appendCsv(line_, document, options_.format);
        line_ += separator + std::to_string(offset) + separator + std::to_string(line) + '\n';
        break;
    }
    case OutputFormat::Jsonl:
        line_ += "{\"address\":\"";
        line_ += address;
        line_ += "\",\"file\":";
        appendJson(line_, document);
        line_ += ",\"offset\":" + std::to_string(offset) + ",\"line\":" + std::to_string(line) + "}\n";
        break;
    }
    out_.write(line_);
}

void Report::endDocument() {
    if (!inDocument_)
        return;
    inDocument_ = false;
    if (options_.quiet)
        return;
    if (options_.filesWithoutMatch && documentCount_ == 0) {
        line_.clear();
        appendName(document_);
        out_.write(line_);
    }
    if (!options_.countPerFile || options_.listsFiles())
        return;
    line_.clear();
    switch (options_.format) {
    case OutputFormat::Text:
        line_ += document_;
        line_ += options_.nulSeparated ? '\0' : ':';
        line_ += std::to_string(documentCount_);
        line_ += options_.nulSeparated ? '\0' : '\n';
        break;
    case OutputFormat::Csv:
    case OutputFormat::ExcelCsv:
        appendCsv(line_, document_, options_.format);
        line_ += csvSeparator(options_.format) + std::to_string(documentCount_) + '\n';
        break;
    case OutputFormat::Jsonl:
        line_ += "{\"file\":";
        appendJson(line_, document_);
        line_ += ",\"count\":" + std::to_string(documentCount_) + "}\n";
        break;
    }
    out_.write(line_);
}

// A document's name on a line of its own (-l, --files-without-match).
void Report::appendName(std::string_view name) {
    switch (options_.format) {
    case OutputFormat::Text:
        line_ += name;
        line_ += options_.nulSeparated ? '\0' : '\n';
        break;
    case OutputFormat::Csv:
    case OutputFormat::ExcelCsv:
        appendCsv(line_, name, options_.format);
        line_ += '\n';
        break;
    case OutputFormat::Jsonl:
        line_ += "{\"file\":";
        appendJson(line_, name);
        line_ += "}\n";
        break;
    }
}

std::uint64_t Report::finish() {
    endDocument();
    if (options_.countOnly && !options_.quiet && !options_.listsFiles()) {
        if (options_.format == OutputFormat::Jsonl)
            out_.write("{\"count\":" + std::to_string(count_) + "}\n");
        else
            out_.write(std::to_string(count_) + "\n");
    }
    return count_;
}

} // namespace ravelin::cli
