// Text formats whose bytes are not quite their text: vCard and LDIF address books
// (folded lines, quoted-printable and base64 values, charsets), HTML (character
// references, percent-escaped links) and flat OpenDocument files (the text of their XML,
// as the zipped ones are read). None needs a library.
#include "EscapedText.h"

#include "AsciiCase.h"
#include "FormatReader.h"
#include "OfficeXml.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

namespace ravelin::documents {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 16;
// A property of an address book longer than this (a photo, a sound) is read as it
// stands: decoding it would hold it whole in memory for no text.
constexpr std::size_t kMaxProperty = std::size_t{16} << 20;

std::string_view withoutLineEnd(std::string_view line) {
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

// The properties of a vCard or an LDIF file, a logical line at a time: a physical line
// and those that continue it.
class Properties {
public:
    Properties(LineFeed& feed, bool ldif) : feed_(feed), ldif_(ldif) {}

    void line(std::string_view line) {
        const bool continues = !property_.empty() && !asIs_ &&
                               (line.starts_with(' ') || line.starts_with('\t') ||
                                (quotedPrintable_ && withoutLineEnd(property_).ends_with('=')));
        if (asIs_ && (line.starts_with(' ') || line.starts_with('\t'))) {
            feed_.plain(line);
            return;
        }
        if (!continues) {
            end();
            quotedPrintable_ = !ldif_ && isQuotedPrintable(line);
        }
        property_ += line;
        if (property_.size() > kMaxProperty) {
            feed_.plain(property_);
            property_.clear();
            asIs_ = true;
        }
    }

    // A piece of a line too long to decode: what waits is ended, the piece read as it
    // stands.
    void asIs(std::string_view piece) {
        end();
        feed_.plain(piece);
        asIs_ = true;
    }

    void end() {
        asIs_ = false;
        if (property_.empty())
            return;
        const std::string_view raw = withoutLineEnd(property_);
        if (!decode(raw))
            feed_.plain(property_);
        else
            feed_.decoded(raw, text_, maps_);
        property_.clear();
    }

private:
    // Whether a property's first line says its value is quoted-printable, so that a "="
    // at a line's end joins the next line (a soft break).
    static bool isQuotedPrintable(std::string_view line) {
        const std::size_t colon = line.find(':');
        std::string_view params = line.substr(0, colon == std::string_view::npos ? line.size() : colon);
        for (std::size_t i = 0; i + 16 <= params.size(); ++i)
            if (StartsWithNoCase(params.substr(i), "quoted-printable"))
                return true;
        return false;
    }

    // The property's decoded text into text_, its steps in maps_; false when it is as
    // it stands.
    bool decode(std::string_view raw) {
        maps_.clear();
        unfolded_.clear();
        unfold_.clear();
        std::string_view line = raw;
        if (raw.find('\n') != std::string_view::npos) {
            unfoldInto(raw);
            line = unfolded_;
            maps_.push_back(&unfold_);
        }
        const std::size_t unfolded = maps_.size();
        if (ldif_ ? decodeLdif(line) : decodeVcard(line))
            return true;
        // Nothing decoded past the unfolding: the unfolded line, if that changed it.
        maps_.resize(unfolded);
        if (maps_.empty())
            return false;
        text_.assign(unfolded_);
        return true;
    }

    void unfoldInto(std::string_view raw) {
        for (std::size_t i = 0; i < raw.size(); ++i) {
            std::size_t end = i;
            if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
                end = i + 1;
            if (raw[end] != '\n') {
                unfolded_ += raw[i];
                continue;
            }
            // A quoted-printable soft break is the value's own, for its decoder.
            if (quotedPrintable_ && !unfolded_.empty() && unfolded_.back() == '=') {
                unfolded_.append(raw.substr(i, end + 1 - i));
                i = end;
                continue;
            }
            // A fold: the line break goes, and with it the one blank that marks it;
            // vCard 2.1 folds only where there was a blank, and keeps it.
            std::size_t next = end + 1;
            if (!version21_ && next < raw.size() && (raw[next] == ' ' || raw[next] == '\t'))
                ++next;
            unfold_.mark(i, unfolded_.size());
            unfold_.mark(next, unfolded_.size());
            i = next - 1;
        }
    }

    bool decodeLdif(std::string_view line) {
        // "attribute:: base64"; the rest is text as it stands.
        if (line.starts_with('#'))
            return false;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon + 1 >= line.size() || line[colon + 1] != ':')
            return false;
        text_.assign(line.substr(0, colon + 2));
        base64_.clear();
        if (!DecodeBase64(line.substr(colon + 2), {text_, base64_, colon + 2}))
            return false;
        maps_.push_back(&base64_);
        return true;
    }

    bool decodeVcard(std::string_view line) {
        if (EqualNoCase(line, "begin:vcard"))
            version21_ = false;
        else if (StartsWithNoCase(line, "version:"))
            version21_ = line.substr(8).starts_with("2.1");
        // The name and parameters end at the first ":" outside quotes.
        std::size_t colon = 0;
        bool quoted = false;
        for (; colon < line.size(); ++colon) {
            if (line[colon] == '"')
                quoted = !quoted;
            else if (line[colon] == ':' && !quoted)
                break;
        }
        if (colon >= line.size())
            return false;
        std::string_view charset;
        bool qp = false;
        bool base64 = false;
        std::string_view params = line.substr(0, colon);
        while (!params.empty()) {
            const std::size_t semi = params.find(';');
            std::string_view p = params.substr(0, semi);
            params = semi == std::string_view::npos ? std::string_view() : params.substr(semi + 1);
            std::string_view value = p;
            const std::size_t eq = p.find('=');
            if (eq != std::string_view::npos) {
                value = p.substr(eq + 1);
                if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                    value = value.substr(1, value.size() - 2);
                if (EqualNoCase(p.substr(0, eq), "charset")) {
                    charset = value;
                    continue;
                }
                if (!EqualNoCase(p.substr(0, eq), "encoding"))
                    continue;
            }
            qp = qp || EqualNoCase(value, "quoted-printable");
            base64 = base64 || EqualNoCase(value, "b") || EqualNoCase(value, "base64");
        }
        const std::size_t from = colon + 1;
        std::string_view value = line.substr(from);
        std::string_view at = line;
        if (qp || base64) {
            decodedValue_.assign(line.substr(0, from));
            valueMap_.clear();
            if (qp)
                DecodeQuotedPrintable(value, {decodedValue_, valueMap_, from});
            else if (!DecodeBase64(value, {decodedValue_, valueMap_, from}))
                return false;
            maps_.push_back(&valueMap_);
            at = decodedValue_;
        }
        if (!charset.empty()) {
            converted_.assign(at.substr(0, from));
            charsetMap_.clear();
            if (ToUtf8(at.substr(from), charset, {converted_, charsetMap_, from})) {
                maps_.push_back(&charsetMap_);
                at = converted_;
            }
        }
        // Escaped line breaks, commas and semicolons of text values (binary ones have
        // none).
        if (!base64 && !version21_ && at.find('\\', from) != std::string_view::npos) {
            text_.assign(at.substr(0, from));
            escapeMap_.clear();
            for (std::size_t i = from; i < at.size(); ++i) {
                const char c = at[i];
                const char n = i + 1 < at.size() ? at[i + 1] : '\0';
                if (c == '\\' && (n == 'n' || n == 'N' || n == ',' || n == ';' || n == '\\' || n == ':')) {
                    escapeMap_.mark(i, text_.size());
                    text_ += n == 'n' || n == 'N' ? '\n' : n;
                    escapeMap_.mark(i + 2, text_.size());
                    ++i;
                } else {
                    text_ += c;
                }
            }
            maps_.push_back(&escapeMap_);
            return true;
        }
        if (at.data() == line.data())
            return false;
        text_.assign(at);
        return true;
    }

    LineFeed& feed_;
    const bool ldif_;
    bool version21_ = false;
    bool quotedPrintable_ = false;
    bool asIs_ = false;
    std::string property_;
    std::string unfolded_;
    OffsetMap unfold_;
    std::string decodedValue_;
    OffsetMap valueMap_;
    std::string converted_;
    OffsetMap charsetMap_;
    OffsetMap escapeMap_;
    OffsetMap base64_;
    std::string text_;
    std::vector<const OffsetMap*> maps_;
};

void readProperties(DocumentReader& reader, UnitResult& out, const Document& document, bool ldif) {
    DocumentText text(reader, out, document.name);
    LineFeed feed(text);
    Properties properties(feed, ldif);
    LineRuns runs(document.head, document.rest);
    bool whole = true;
    for (std::string_view run = runs.next(whole); !run.empty(); run = runs.next(whole)) {
        if (!whole) {
            properties.asIs(run);
            continue;
        }
        while (!run.empty()) {
            const std::size_t nl = run.find('\n');
            const std::size_t end = nl == std::string_view::npos ? run.size() : nl + 1;
            properties.line(run.substr(0, end));
            run.remove_prefix(end);
        }
    }
    properties.end();
    feed.flush();
}

} // namespace

void ReadVcard(DocumentReader& reader, UnitResult& out, const Document& document) {
    readProperties(reader, out, document, false);
}

void ReadLdif(DocumentReader& reader, UnitResult& out, const Document& document) {
    readProperties(reader, out, document, true);
}

namespace {} // namespace

void ReadHtml(DocumentReader& reader, UnitResult& out, const Document& document) {
    DocumentText text(reader, out, document.name);
    LineFeed feed(text);
    LineRuns runs(document.head, document.rest);
    Decoded references;
    Decoded links;
    std::vector<const OffsetMap*> maps;
    bool whole = true;
    for (std::string_view run = runs.next(whole); !run.empty(); run = runs.next(whole)) {
        if (!whole) {
            feed.plain(run);
            continue;
        }
        // What is read as it stands goes over in one piece up to the next decoded line:
        // each piece handed over costs the scanner a look at the clock.
        std::size_t plainFrom = 0;
        std::size_t done = 0;
        for (std::size_t at = NextAtSource(run, 0); at != std::string_view::npos;
             at = NextAtSource(run, done)) {
            // The line that holds it.
            const std::size_t before = run.rfind('\n', at);
            const std::size_t begin = before == std::string_view::npos ? 0 : before + 1;
            const std::size_t nl = run.find('\n', at);
            const std::size_t end = nl == std::string_view::npos ? run.size() : nl + 1;
            done = end;
            const std::string_view line = run.substr(begin, end - begin);
            const std::string_view raw = line.ends_with('\n') ? line.substr(0, line.size() - 1) : line;
            if (!HasTellingEscape(raw))
                continue;
            maps.clear();
            std::string_view decoded = raw;
            if (raw.find('&') != std::string_view::npos) {
                references.text.clear();
                references.map.clear();
                DecodeHtmlReferences(raw, {references.text, references.map, 0});
                decoded = references.text;
                maps.push_back(&references.map);
            }
            if (decoded.find('%') != std::string_view::npos) {
                links.text.clear();
                links.map.clear();
                DecodeUrlEscapes(decoded, {links.text, links.map, 0});
                decoded = links.text;
                maps.push_back(&links.map);
            }
            if (decoded == raw)
                continue; // the line as it stands
            feed.plain(run.substr(plainFrom, begin - plainFrom));
            feed.decoded(raw, decoded, maps);
            plainFrom = end;
        }
        feed.plain(run.substr(plainFrom));
    }
    feed.flush();
}

void ReadFlatOdf(DocumentReader& reader, UnitResult& out, const Document& document) {
    std::string fault;
    {
        DocumentText text(reader, out, document.name);
        OfficeXmlText xml([&text](std::string_view piece) { text.feed(piece); });
        xml.feed(document.head);
        std::string block(kBlock, '\0');
        while (const std::size_t n = document.rest.read(block.data(), block.size()))
            xml.feed(std::string_view(block.data(), n));
        fault = xml.finish();
    }
    if (!fault.empty())
        out.messages.push_back(
            {Reason(document.name, "damaged XML: " + fault + "; the text before it is read"), true});
}

std::size_t EmlxCountLine(std::string_view head, std::uint64_t* count) {
    std::size_t i = 0;
    std::uint64_t n = 0;
    while (i < head.size() && i < 15 && head[i] >= '0' && head[i] <= '9')
        n = n * 10 + static_cast<std::uint64_t>(head[i++] - '0');
    if (i == 0)
        return 0;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r'))
        ++i;
    if (i >= head.size() || head[i] != '\n')
        return 0;
    if (count)
        *count = n;
    return i + 1;
}

} // namespace ravelin::documents
