#pragma once

// Text whose bytes are not its characters one for one: UTF-16 and UTF-32 (with or without a
// byte-order mark), and the UTF-16LE strings inside binary files and records. Needs no
// library.

#include "AddressScanner.h"
#include "DocumentReader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin::documents {

// UTF-16 or UTF-32 text, LE or BE, by its byte-order mark or, without one, by where its
// zero bytes stand: every unit of the head a character of text (no control characters
// but blanks and line breaks, no lone surrogates), a sixteenth or more of them
// ASCII or Latin-1 (their high bytes zero), and nine in ten of them in Latin-1 or in at
// most two other blocks of 256 characters, as a text of one alphabet is. Nothing for
// bytes without a zero (UTF-8 and 8-bit text never have one).
std::optional<DocumentKind> ClassifyEncodedText(std::string_view head);

// A head with a zero byte that is no encoded text: a binary file, whose text is its runs
// of ASCII and of UTF-16LE characters.
inline bool LooksBinary(std::string_view head) {
    return head.find('\0') != std::string_view::npos;
}

// The runs of five or more printable ASCII characters (and tabs) in UTF-16LE, at either
// alignment, in bytes read piece by piece, decoded to UTF-8: what `strings -e l` sees,
// less runs too short to hold an address. Each run is text of its own, between zero bytes
// (`withBytes`) or on a line of its own.
//
// With `withBytes` the bytes themselves are text as well, as a plain reading sees them,
// with each run's text after its first byte (that byte may end an ASCII run) in place of
// its other bytes (single characters between zeros, which hold no address): nothing is
// found twice, and nothing the plain reading finds is lost. Marks then say where each
// stretch of the text stands in the bytes.
class Utf16Runs {
public:
    struct Mark {
        std::size_t text; // where in the text handed out by one call the stretch begins
        std::uint64_t at; // its first byte
        AddressScanner::Units units;
    };

    explicit Utf16Runs(bool withBytes) : withBytes_(withBytes) {}
    // The next bytes; their text is appended to `text`, and with `withBytes`, the marks of
    // the stretches that begin in it to `marks`.
    void feed(std::string_view bytes, std::string& text, std::vector<Mark>& marks);
    // The end of the bytes: a run they end in is ended.
    void finish(std::string& text, std::vector<Mark>& marks);

    static constexpr std::size_t kMinRun = 5; // "a@b.c"

private:
    void startRun(std::uint64_t at, char first);
    void takeChar(char c, std::string& text, std::vector<Mark>& marks);
    void endRun(std::uint64_t end, std::string& text, std::vector<Mark>& marks);
    void rawTo(std::uint64_t to, std::string& text);

    bool withBytes_;
    std::uint64_t offset_ = 0; // bytes fed before the piece being read
    // The run being read: where it began, its characters while fewer than kMinRun
    // (once that many, they are handed out as they come).
    bool inRun_ = false;
    bool emitted_ = false;
    std::uint64_t runStart_ = 0;
    std::uint64_t runLength_ = 0;
    std::string start_;
    int low_ = -1;  // the low byte of a unit whose high byte is still to come
    int prev_ = -1; // outside a run: the byte before, which may begin a unit
    // With `withBytes`: the first byte not handed out yet, as such or as a run's text;
    // the piece being read and where it begins; the byte before it, when a run ended there.
    std::uint64_t rawFrom_ = 0;
    std::uint64_t pieceStart_ = 0;
    std::string_view piece_;
    int carry_ = 0;
};

} // namespace ravelin::documents
