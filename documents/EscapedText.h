#pragma once

// Text formats that fold or encode their text (vCard, LDIF, HTML): the decoders they
// share, and how a decoded line is handed to the scanner without losing what the
// bytes as they stand would have given.

#include "DocumentReader.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ravelin::documents {

// Where the bytes of a text went once it was decoded: from each mark on, raw bytes map
// one to one onto decoded ones, up to the decoded position of the next mark (the bytes
// of an escape all map onto what it decoded to). Before the first mark, text is as it
// was.
class OffsetMap {
public:
    void mark(std::size_t raw, std::size_t decoded) { marks_.emplace_back(raw, decoded); }
    std::size_t operator()(std::size_t raw) const;
    void clear() { marks_.clear(); }

private:
    std::vector<std::pair<std::size_t, std::size_t>> marks_;
};

// A decoding step over a whole line: its text and where its bytes came from.
struct Decoded {
    std::string text;
    OffsetMap map;
};

// Hands a document's lines to its text, each either as it stands or decoded.
//
// A decoded line is the truer reading, but a decoder can be wrong about text that only
// looks encoded, so the bytes as they stand are scanned too: an address found in them
// is left out only where the decoded text holds an address over the same bytes (the
// half of an address that a fold cut off, "doe@example.com" of "john&#46;doe@...",
// "nc@x.org" of an escaped line break "\nc@x.org"); every other goes on a line of its
// own after the decoded line. So a decoder only ever adds addresses, and one found
// both ways is reported once.
class LineFeed {
public:
    explicit LineFeed(DocumentText& text) : text_(text) {}
    ~LineFeed() = default;
    LineFeed(const LineFeed&) = delete;
    LineFeed& operator=(const LineFeed&) = delete;
    // Bytes as they stand (any number of lines, or a piece of one).
    void plain(std::string_view raw);
    // One line (without its line end) and its decoded text, whose offsets `maps` give,
    // one decoding step after another.
    void decoded(std::string_view raw, std::string_view text, const std::vector<const OffsetMap*>& maps);
    // Hands over what waits.
    void flush();

private:
    DocumentText& text_;
    std::string pending_;
};

// The lines of a document, in runs of whole lines as they are read. A line longer
// than kMaxLine comes in pieces marked not whole, to be read as they stand.
class LineRuns {
public:
    static constexpr std::size_t kMaxLine = std::size_t{1} << 20;
    static constexpr std::size_t kStep = std::size_t{1} << 17;
    static constexpr std::size_t kFirstStep = std::size_t{60} << 10;
    LineRuns(std::string_view head, ByteSource& rest);
    // The next run, each of its lines with its "\n" (the last of the document may have
    // none); empty at the end. `whole`: false for a piece of a long line.
    std::string_view next(bool& whole);

private:
    bool fill();
    std::string_view buffer() const { return {data_.get(), size_}; }
    ByteSource& rest_;
    std::string_view head_;
    // Not a string: its room is not cleared before each read.
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t taken_ = 0;
    bool end_ = false;
    bool inLongLine_ = false;
};

// Where a decoder writes: it appends to `out` (which may already hold the line's text
// before `in`, copied as it stands) and marks `map` at each escape with the raw position
// (`in`'s offset plus `rawBase`, where `in` begins in the line) and the position in `out`.
struct Cursor {
    std::string& out;
    OffsetMap& map;
    std::size_t rawBase;
};

// Quoted-printable ("=40", "=" at a line end a soft break); a "=" that begins no
// escape stays as it is.
void DecodeQuotedPrintable(std::string_view in, Cursor to);
// Base64, whitespace ignored, padding optional; false (and `to.out` as it was) when
// `in` holds anything else.
bool DecodeBase64(std::string_view in, Cursor to);
// Bytes in the named charset to UTF-8: UTF-8 and US-ASCII as they are; windows-1251,
// KOI8-R, ISO-8859-1 and windows-1252 through tables; false for any other.
bool ToUtf8(std::string_view in, std::string_view charset, Cursor to);
// HTML's character references: decimal, hexadecimal and the named ones that a mail
// address or a link may be written with.
void DecodeHtmlReferences(std::string_view in, Cursor to);
// Percent-escapes inside "mailto:" links and href values.
void DecodeUrlEscapes(std::string_view in, Cursor to);

// Where, at or after `from`, decoding a page may give an "@": an "@" as it stands, a
// numeric reference, "&commat;", "%40"; npos for nowhere.
std::size_t NextAtSource(std::string_view html, std::size_t from);
// Whether a line holds a reference or an escape that can change an address: one that
// stands for a character an address may hold (or "%", which may begin an escape), a
// numeric one not closed by ";", whose digits would run on into what follows, or a
// percent-escape. Any other ("&lt;", "&#8212;") only stands where the bytes as they are
// already break every address, so that decoding it changes none.
bool HasTellingEscape(std::string_view line);
// Whether decoding the page's references and escapes could change its addresses: a line
// holds both a place that may give an "@" and a telling escape.
bool HtmlNeedsDecoding(std::string_view html);

// Signatures (Formats.cpp): by the first bytes, after a byte-order mark and blank lines,
// or the name. A flat OpenDocument file is XML, so it is asked before HTML.
bool IsVcard(std::string_view name, std::string_view head);
bool IsLdif(std::string_view name, std::string_view head);
bool IsFlatOdf(std::string_view name, std::string_view head);
bool IsHtml(std::string_view name, std::string_view head);

} // namespace ravelin::documents
