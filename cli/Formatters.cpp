#include "cli/Formatter.h"

#include "base/Utf8Check.h"

#include <string_view>

namespace ravelin::cli {
namespace {

// Addresses one a line, or each after its file's name (-H); -0 ends them with NUL bytes.
class TextFormat final : public Formatter {
public:
    explicit TextFormat(const Options& options)
        : withFileName_(options.withFileName), end_(options.nulSeparated ? '\0' : '\n'),
          separator_(options.nulSeparated ? '\0' : ':') {}
    void begin(std::string&) override {}
    void address(std::string& to, std::string_view address, std::string_view document, std::uint64_t,
                 std::uint64_t) override {
        if (withFileName_) {
            to += document;
            to += separator_;
        }
        to += address;
        to += end_;
    }
    void documentCount(std::string& to, std::string_view document, std::uint64_t count) override {
        to += document;
        to += separator_;
        to += std::to_string(count);
        to += end_;
    }
    void name(std::string& to, std::string_view name) override {
        to += name;
        to += end_;
    }
    void total(std::string& to, std::uint64_t count) override { to += std::to_string(count) + "\n"; }

private:
    bool withFileName_;
    char end_;
    char separator_;
};

// CSV for other programs (RFC 4180: UTF-8, commas), or as a Russian Excel opens it.
// Excel on a Russian system reads a decimal comma, so its fields are separated by ';'; it
// also takes a field that starts with = + - or @ for a formula (an address may start with
// '-', a file name with any of them), which a ' in front keeps as the text it is. A byte-
// order mark tells it the file is UTF-8 (it would read windows-1251 otherwise).
class CsvFormat final : public Formatter {
public:
    CsvFormat(const Options& options, bool excel)
        : excel_(excel), separator_(excel ? ';' : ','),
          // Only addresses and counts per file come in fields worth naming.
          header_(!options.countOnly && !options.quiet && !options.listsFiles()),
          mark_(excel && !options.quiet), countPerFile_(options.countPerFile) {}
    void begin(std::string& to) override {
        if (mark_)
            to += "\xef\xbb\xbf";
        if (!header_)
            return;
        std::string header = countPerFile_ ? "file,count\n" : "address,file,offset,line\n";
        for (char& c : header)
            if (c == ',')
                c = separator_;
        to += header;
    }
    void address(std::string& to, std::string_view address, std::string_view document, std::uint64_t offset,
                 std::uint64_t line) override {
        field(to, address);
        to += separator_;
        field(to, document);
        to += separator_ + std::to_string(offset) + separator_ + std::to_string(line) + '\n';
    }
    void documentCount(std::string& to, std::string_view document, std::uint64_t count) override {
        field(to, document);
        to += separator_ + std::to_string(count) + '\n';
    }
    void name(std::string& to, std::string_view name) override {
        field(to, name);
        to += '\n';
    }
    void total(std::string& to, std::uint64_t count) override { to += std::to_string(count) + "\n"; }

private:
    // A field, quoted when it must be.
    void field(std::string& to, std::string_view field) const {
        const std::string_view special = excel_ ? ";\"\r\n" : ",\"\r\n";
        const bool formula =
            excel_ && !field.empty() && std::string_view("=+-@\t").find(field[0]) != std::string_view::npos;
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

    bool excel_;
    char separator_;
    bool header_;
    bool mark_;
    bool countPerFile_;
};

// The length of the valid UTF-8 sequence at the start of `s`, 0 when there is none.
std::size_t utf8Length(std::string_view s) {
    const auto c = static_cast<unsigned char>(s[0]);
    const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    return len > 1 && (len > s.size() || !IsValidUtf8(s.substr(0, len))) ? 0 : len;
}

// One JSON object a line.
class JsonlFormat final : public Formatter {
public:
    void begin(std::string&) override {}
    void address(std::string& to, std::string_view address, std::string_view document, std::uint64_t offset,
                 std::uint64_t line) override {
        to += "{\"address\":\"";
        to += address;
        to += "\",\"file\":";
        string(to, document);
        to += ",\"offset\":" + std::to_string(offset) + ",\"line\":" + std::to_string(line) + "}\n";
    }
    void documentCount(std::string& to, std::string_view document, std::uint64_t count) override {
        to += "{\"file\":";
        string(to, document);
        to += ",\"count\":" + std::to_string(count) + "}\n";
    }
    void name(std::string& to, std::string_view name) override {
        to += "{\"file\":";
        string(to, name);
        to += "}\n";
    }
    void total(std::string& to, std::uint64_t count) override {
        to += "{\"count\":" + std::to_string(count) + "}\n";
    }

private:
    // A JSON string. A name need not be UTF-8, and JSON text must be: each byte that is
    // not part of valid UTF-8 is written as the lone surrogate U+DC00 + byte, which valid
    // UTF-8 cannot hold, so that the name's bytes can be told back exactly.
    static void string(std::string& to, std::string_view s) {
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
};

} // namespace

std::unique_ptr<Formatter> MakeFormatter(const Options& options) {
    switch (options.format) {
    case OutputFormat::Csv:
        return std::make_unique<CsvFormat>(options, false);
    case OutputFormat::ExcelCsv:
        return std::make_unique<CsvFormat>(options, true);
    case OutputFormat::Jsonl:
        return std::make_unique<JsonlFormat>();
    case OutputFormat::Text:
        break;
    }
    return std::make_unique<TextFormat>(options);
}

} // namespace ravelin::cli
