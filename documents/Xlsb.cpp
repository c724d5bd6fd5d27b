#include "Xlsb.h"

#include "DocumentReader.h"
#include "EncodedText.h"

#include <cstdint>
#include <vector>

namespace ravelin::documents {
namespace {

// Record types whose strings are decoded: by what comes before the first string.
enum Record : std::uint32_t {
    kCellSt = 6,          // a cell's own string: the cell (8 bytes), the string
    kFmlaString = 8,      // a formula's string result: the cell, the string, the formula
    kSstItem = 19,        // a shared string: rich text
    kCellRString = 62,    // a cell's own rich text: the cell, rich text
    kBundleSh = 156,      // a sheet: state and id (8 bytes), its part's id, its name
    kHLink = 494,         // a hyperlink: its cells (16 bytes), its part's id, location, tooltip, display
    kCommentAuthor = 632, // a name
    kCommentText = 637,   // rich text
};

// Records longer than this are not held in memory: their runs are read as they come.
constexpr std::uint32_t kMaxHeld = std::uint32_t{1} << 20;

std::uint32_t le32(std::string_view s, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

} // namespace

struct XlsbText::State {
    std::function<void(std::string_view)> sink;
    // The record being read: its header's bytes so far, its type and size, and its
    // payload as far as it came.
    std::string header;
    bool inPayload = false;
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    std::uint32_t got = 0;
    std::string payload;
    // Records gone wrong: everything after is read as runs.
    bool broken = false;
    std::string fault;
    Utf16Runs runs{false};
    std::string text;
    std::vector<Utf16Runs::Mark> marks;

    void give() {
        if (!text.empty())
            sink(text);
        text.clear();
    }
    void runsOf(std::string_view bytes) {
        runs.feed(bytes, text, marks);
        give();
    }
    void endRuns() {
        runs.finish(text, marks);
        give();
    }
    void damaged(std::string why) {
        if (fault.empty())
            fault = std::move(why);
    }

    // A header is a type of one or two bytes and a size of up to four, seven bits a byte,
    // the high bit set on each but the last. False when it cannot be one.
    bool headerDone(bool& ok) {
        const auto* h = reinterpret_cast<const unsigned char*>(header.data());
        std::size_t i = 0;
        type = 0;
        for (; i < header.size() && i < 2; ++i) {
            type |= static_cast<std::uint32_t>(h[i] & 0x7F) << (7 * i);
            if (!(h[i] & 0x80))
                break;
        }
        ok = true;
        if (i == header.size())
            return false;
        if (h[i] & 0x80) {
            ok = false;
            return false;
        }
        size = 0;
        for (std::size_t k = 0; ++i < header.size(); ++k) {
            if (k == 4) {
                ok = false;
                return false;
            }
            size |= static_cast<std::uint32_t>(h[i] & 0x7F) << (7 * k);
            if (!(h[i] & 0x80))
                return i + 1 == header.size();
        }
        return false;
    }

    // A string of `n` UTF-16 units at `at`, on a line of its own.
    void string(std::string_view p, std::size_t at, std::uint32_t n) {
        Utf16ToUtf8 units;
        for (std::uint32_t k = 0; k < n; ++k)
            units.take(static_cast<char32_t>(static_cast<unsigned char>(p[at + 2 * k]) |
                                             static_cast<unsigned char>(p[at + 2 * k + 1]) << 8),
                       text);
        units.finish(text);
        text += '\n';
    }
    // A string with its length before it at `at`; where what follows begins, or npos
    // when it runs past the record. `nullable`: a length of all ones is no string.
    std::size_t wideString(std::string_view p, std::size_t at, bool nullable = false) {
        if (at > p.size() || p.size() - at < 4)
            return std::string_view::npos;
        const std::uint32_t n = le32(p, at);
        if (nullable && n == 0xFFFFFFFF)
            return at + 4;
        if (n > (p.size() - at - 4) / 2)
            return std::string_view::npos;
        string(p, at + 4, n);
        return at + 4 + 2 * std::size_t{n};
    }
    void record(std::string_view p) {
        // The strings, one after another: what lies before each is skipped; `at` ends
        // where the last one read ends, the rest read for its runs.
        std::size_t at = 0;
        bool ok = true;
        auto str = [&](std::size_t skip, bool nullable = false) {
            if (!ok)
                return;
            const std::size_t next = wideString(p, at + skip, nullable);
            ok = next != std::string_view::npos;
            if (ok)
                at = next;
        };
        switch (type) {
        case kSstItem:
        case kCommentText:
            str(1); // rich text: a byte of flags first
            break;
        case kCellSt:
        case kFmlaString:
            str(8);
            break;
        case kCellRString:
            str(9);
            break;
        case kCommentAuthor:
            str(0);
            break;
        case kBundleSh:
            str(8, true);
            str(0);
            break;
        case kHLink:
            str(16, true);
            for (int i = 0; i < 3; ++i)
                str(0);
            break;
        default:
            break;
        }
        // Strings that do not fit are a record some writer lays out otherwise (one puts
        // four more bytes before a sheet's name): it is read for its runs alone, as an
        // unknown one is.
        if (!ok) {
            text.clear();
            at = 0;
        }
        give();
        if (at < p.size()) {
            runsOf(p.substr(at));
            endRuns();
        }
    }

    void take(std::string_view bytes) {
        while (!bytes.empty()) {
            if (broken) {
                runsOf(bytes);
                return;
            }
            if (!inPayload) {
                header += bytes.front();
                bytes.remove_prefix(1);
                bool ok = true;
                if (headerDone(ok)) {
                    inPayload = true;
                    got = 0;
                    payload.clear();
                } else if (!ok) {
                    broken = true;
                    damaged("a record's header is damaged");
                    runsOf(header);
                    header.clear();
                    continue;
                } else {
                    continue;
                }
            }
            const std::size_t n = std::min<std::size_t>(bytes.size(), size - got);
            if (size <= kMaxHeld)
                payload.append(bytes.data(), n);
            else
                runsOf(bytes.substr(0, n));
            got += static_cast<std::uint32_t>(n);
            bytes.remove_prefix(n);
            if (got == size) {
                if (size <= kMaxHeld)
                    record(payload);
                else
                    endRuns();
                header.clear();
                inPayload = false;
            }
        }
    }
};

XlsbText::XlsbText(std::function<void(std::string_view)> sink) : state_(std::make_unique<State>()) {
    state_->sink = std::move(sink);
}

XlsbText::~XlsbText() = default;

void XlsbText::feed(std::string_view bytes) {
    state_->take(bytes);
}

std::string XlsbText::finish() {
    State& s = *state_;
    if (!s.broken && (s.inPayload || !s.header.empty())) {
        s.damaged("the last record is cut short");
        s.runsOf(s.header);
        if (s.size <= kMaxHeld)
            s.runsOf(s.payload);
    }
    s.endRuns();
    if (s.fault.empty())
        return {};
    return s.fault + "; what is not read as records is read for its UTF-16 text";
}

bool IsXlsbPart(std::string_view path) {
    if (!path.starts_with("xl/") || !path.ends_with(".bin"))
        return false;
    for (std::string_view folder : {"xl/embeddings/", "xl/printerSettings/", "xl/activeX/"})
        if (path.starts_with(folder))
            return false;
    const std::string_view base = path.substr(path.rfind('/') + 1);
    return !base.starts_with("vbaProject") && !base.starts_with("vbaData");
}

} // namespace ravelin::documents
