#include "Report.h"

#include "ConsoleText.h"
#include "Utf8Check.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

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
    if (2 * (count_ + 1) > slots_.size())
        grow();
    const std::size_t hash = std::hash<std::string_view>{}(key);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.len == 0) {
            slot = {hash, bytes_.size(), static_cast<std::uint32_t>(key.size())};
            bytes_.append(key);
            ++count_;
            return true;
        }
        if (slot.hash == hash && slot.len == key.size() && bytes_.compare(slot.at, slot.len, key) == 0)
            return false;
    }
}

void AddressSet::grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : 2 * old.size(), Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.len == 0)
            continue;
        std::size_t i = s.hash & mask;
        while (slots_[i].len != 0)
            i = (i + 1) & mask;
        slots_[i] = s;
    }
}

Output::Output(std::FILE* to) : to_(to) {
    buffer_.reserve(kSize);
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
}

void Output::drain() {
    put(buffer_);
    buffer_.clear();
}

bool Output::flush() {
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
