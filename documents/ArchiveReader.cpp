// Compressed files and archives through libarchive.
#include "base/Ascii.h"
#include "documents/EncodedText.h"
#include "documents/FormatReader.h"
#include "documents/OfficeXml.h"
#include "documents/StreamDecoder.h"
#include "documents/Xlsb.h"

#ifdef RAVELIN_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <thread>
#endif

namespace ravelin::documents {

#ifndef RAVELIN_HAVE_LIBARCHIVE

void ReadArchive(DocumentReader&, UnitResult&, const Document&) {
    throw ReadError("this build cannot read archives");
}

#else

namespace {

constexpr std::size_t kReadSize = std::size_t{1} << 16;

// What libarchive reads through: the source, and the first failure of the source,
// which must not unwind through libarchive's frames.
struct Client {
    Client(ByteSource& s, DocumentReader& r) : source(s), reader(r) {}
    ByteSource& source;
    DocumentReader& reader;
    // The decoder ahead of libarchive, when this program decodes the stream itself.
    const StreamDecoder* decoder = nullptr;
    // Bytes libarchive asked for so far, counted as they come.
    std::uint64_t given = 0;
    // Compressed bytes taken so far, whoever decodes them: libarchive's count of what its
    // readers consumed, and what it asked for (its own count goes back when it seeks back,
    // as a 7z archive's reader does after reading its header at the end; what it asked
    // for runs ahead of what it consumed, and may all have come before a member began).
    struct Raw {
        la_int64_t consumed;
        la_int64_t asked;
    };
    Raw raw(archive* a) const {
        if (decoder)
            return {static_cast<la_int64_t>(decoder->consumed()), 0};
        return {archive_filter_bytes(a, -1), static_cast<la_int64_t>(given)};
    }
    bool compressed(archive* a) const { return decoder || archive_filter_count(a) > 1; }
    std::unique_ptr<char[]> buffer{new char[kReadSize]};
    std::exception_ptr failure;
};

la_ssize_t readCallback(archive* a, void* data, const void** out) {
    auto* client = static_cast<Client*>(data);
    try {
        // A reader that spins inside libarchive still reads: the input's time is checked
        // here too, whatever depth the archive is at.
        client->reader.checkTime();
        *out = client->buffer.get();
        const std::size_t got = client->source.read(client->buffer.get(), kReadSize);
        client->given += got;
        return static_cast<la_ssize_t>(got);
    } catch (...) {
        client->failure = std::current_exception();
        archive_set_error(a, EIO, "read failed");
        return -1;
    }
}

la_int64_t seekCallback(archive*, void* data, la_int64_t offset, int whence) {
    return static_cast<Client*>(data)->source.seek(offset, whence);
}

struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

bool mentions(std::string_view text, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (text.find(w) != std::string_view::npos)
            return true;
    return false;
}

constexpr char kEncrypted[] = "encrypted: needs a password";
constexpr char kUnreadMethod[] = "unsupported compression method";
constexpr char kVolumes[] = "needs its other volumes";

// Whether what Damage said is no damage: the archive is one, this build cannot read it.
bool IsUnreadable(std::string_view damage) {
    return damage.starts_with(kEncrypted) || damage.starts_with(kUnreadMethod) ||
           damage.starts_with(kVolumes);
}

// The method libarchive names in its message, by the number or name it gives.
std::string MethodNamed(std::string_view s) {
    struct Known {
        std::string_view said;
        std::string_view name;
    };
    // 7z codec ids in hex, zip method numbers and names, as libarchive's messages give them.
    static constexpr Known kKnown[] = {
        {"40109", "Deflate64"},   {"deflation-64", "Deflate64"},
        {"(9:", "Deflate64"},     {"4f71101", "Zstandard"},
        {"4F71101", "Zstandard"}, {"4f71102", "Brotli"},
        {"4f71104", "LZ4"},       {"4f71105", "LZ5"},
        {"4f71106", "Lizard"},    {"(10:", "PKWARE DCL Implode"},
        {"(6:", "Implode"},       {"(2:", "Reduce"},
        {"(3:", "Reduce"},        {"(4:", "Reduce"},
        {"(5:", "Reduce"},        {"(1:", "Shrink"},
        {"(98:", "PPMd"},         {"(97:", "WavPack"},
        {"(96:", "JPEG"},         {"(18:", "IBM TERSE"},
        {"(19:", "IBM LZ77"},     {"(93:", "Zstandard"},
        {"(95:", "XZ"},           {"(14:", "LZMA"},
        {"(12:", "BZip2"},        {"ARM64", "ARM64"},
        {"Sparc", "SPARC"},
    };
    for (const Known& k : kKnown)
        if (s.find(k.said) != std::string_view::npos)
            return std::string(kUnreadMethod) + " " + std::string(k.name);
    return kUnreadMethod;
}

// What went wrong, in this program's words: libarchive's own are in another voice, and
// differ between its versions and formats for the same fault.
std::string Damage(archive* a) {
    const char* said = archive_error_string(a);
    const std::string_view s = said ? said : "";
    if (mentions(s, {"ncrypt", "assphrase", "password"}))
        return kEncrypted;
    if (mentions(
            s, {"nsupported", "not supported", "Unknown codec", "nknown compression", "compression method"}))
        return MethodNamed(s);
    if (mentions(s, {"multivolume", "multi-volume", "Multi-volume", "Multivolume"}))
        return kVolumes;
    // (-5 is zlib's "no progress possible": the input ran out.)
    if (mentions(s, {"runcated", "premature", "No progress", "nexpected end", "end of file", "EOF", "(-5)"}))
        return "cut short";
    if (mentions(s, {"CRC", "crc", "hecksum"}))
        return "damaged data (a checksum does not match)";
    if (mentions(s, {"Unrecognized archive format"}))
        return "not a known archive format";
    return "damaged data";
}

std::string sizeText(std::uint64_t n) {
    if (n % (std::uint64_t{1} << 30) == 0)
        return std::to_string(n >> 30) + " GiB";
    if (n % (std::uint64_t{1} << 20) == 0)
        return std::to_string(n >> 20) + " MiB";
    return std::to_string(n) + " bytes";
}

// A member past --max-member-size or --max-ratio: it alone is left out, the archive
// records where the next one starts.
class MemberLimit : public SourceError {
public:
    using SourceError::SourceError;
};

// A member past the limits inside an archive that is itself a member: the member of
// the top-level input that holds it is given up whole, with one message, since an
// archive of archives past the limits is seldom anything but a trap.
class SubtreeLimit : public SourceError {
public:
    using SourceError::SourceError;
};

// One member's data, counted against the limits as it expands. Taken a block at a time as
// libarchive decodes them, so that damage further on costs none of the text before it (a
// read of many blocks at once gives back nothing when one of them fails).
class MemberSource : public ByteSource {
public:
    MemberSource(archive* a, Client& client, DocumentReader& reader)
        : a_(a), client_(client), reader_(reader), limits_(reader.limits()), rawStart_(client.raw(a)) {}

    std::size_t read(char* to, std::size_t n) override {
        while (hole_ == 0 && left_ == 0) {
            if (ended_)
                return 0;
            next();
        }
        // A sparse member's holes are zeros, as archive_read_data gives them.
        if (hole_ > 0) {
            n = static_cast<std::size_t>(std::min<std::uint64_t>(n, hole_));
            std::memset(to, 0, n);
            hole_ -= n;
        } else {
            n = std::min(n, left_);
            std::memcpy(to, block_, n);
            block_ += n;
            left_ -= n;
        }
        return n;
    }

    std::uint64_t expanded() const { return expanded_; }

private:
    void next() {
        if (!warning_.empty())
            throw SourceError(warning_);
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int r = archive_read_data_block(a_, &block, &size, &offset);
        if (r == ARCHIVE_EOF) {
            ended_ = true;
            return;
        }
        if (r < ARCHIVE_OK) {
            if (client_.failure)
                std::rethrow_exception(client_.failure);
            // A warning comes with the member's last block (its checksum is known only
            // then): the block is read, then the damage said.
            const std::string damage = Damage(a_);
            warning_ = damage + (IsUnreadable(damage) ? "; left out" : "; the text before it is read");
            if (r < ARCHIVE_WARN || size == 0)
                throw SourceError(warning_);
        }
        const std::uint64_t at = offset > 0 ? static_cast<std::uint64_t>(offset) : 0;
        hole_ = at > position_ ? at - position_ : 0;
        block_ = static_cast<const char*>(block);
        left_ = size;
        position_ = std::max(position_, at) + size;
        count(hole_ + size);
    }

    void count(std::uint64_t got) {
        expanded_ += got;
        reader_.spend(got);
        if (expanded_ > limits_.maxMemberSize)
            throw MemberLimit("expands past " + sizeText(limits_.maxMemberSize) + " (--max-member-size)");
        const auto raw = static_cast<double>(std::max<la_int64_t>(
            {client_.raw(a_).consumed - rawStart_.consumed, client_.raw(a_).asked - rawStart_.asked, 1}));
        if (expanded_ > limits_.ratioFloor && static_cast<double>(expanded_) > limits_.maxRatio * raw)
            throw MemberLimit("expands more than " +
                              std::to_string(static_cast<long long>(limits_.maxRatio)) +
                              " times its compressed size (--max-ratio)");
    }

    archive* a_;
    Client& client_;
    DocumentReader& reader_;
    const ReadLimits& limits_;
    Client::Raw rawStart_;
    std::uint64_t expanded_ = 0;
    std::uint64_t position_ = 0;
    std::uint64_t hole_ = 0;
    const char* block_ = nullptr;
    std::size_t left_ = 0;
    bool ended_ = false;
    std::string warning_;
};

// Reads a source ahead on a thread of its own, so that expanding a compressed stream
// and scanning its text share the cores. A failure of the source is handed over where
// it happened, after the bytes read before it.
class ReadAhead : public ByteSource {
public:
    ReadAhead(ByteSource& inner, DocumentReader& reader)
        : inner_(inner), reader_(reader), thread_([this] { run(); }) {}
    ~ReadAhead() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    std::size_t read(char* to, std::size_t n) override {
        while (pos_ == current_.size()) {
            std::unique_lock lock(mutex_);
            if (!current_.empty()) {
                spare_.push_back(std::move(current_));
                changed_.notify_all();
            }
            current_.clear();
            pos_ = 0;
            changed_.wait(lock, [&] { return !filled_.empty() || done_; });
            if (filled_.empty()) {
                if (failure_)
                    std::rethrow_exception(failure_);
                return 0;
            }
            current_ = std::move(filled_.front());
            filled_.pop_front();
        }
        n = std::min(n, current_.size() - pos_);
        std::memcpy(to, current_.data() + pos_, n);
        pos_ += n;
        return n;
    }

private:
    static constexpr std::size_t kChunk = std::size_t{1} << 20;
    static constexpr std::size_t kDepth = 4;

    void run() {
        // What this thread spends expanding counts against the input's processor time.
        const DocumentReader::CpuShare share(reader_);
        for (;;) {
            std::string chunk;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || filled_.size() < kDepth; });
                if (stop_)
                    return;
                if (!spare_.empty()) {
                    chunk = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            chunk.resize(kChunk);
            std::size_t n = 0;
            bool end = false;
            std::exception_ptr failure;
            try {
                while (n < kChunk && !end) {
                    const std::size_t got = inner_.read(chunk.data() + n, kChunk - n);
                    end = got == 0;
                    n += got;
                }
            } catch (...) {
                failure = std::current_exception();
            }
            chunk.resize(n);
            const bool last = end || failure;
            {
                std::lock_guard lock(mutex_);
                if (n > 0)
                    filled_.push_back(std::move(chunk));
                failure_ = failure;
                done_ = last;
            }
            changed_.notify_all();
            if (last)
                return;
        }
    }

    ByteSource& inner_;
    DocumentReader& reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> filled_;
    std::vector<std::string> spare_;
    std::exception_ptr failure_;
    bool done_ = false;
    bool stop_ = false;
    std::string current_;
    std::size_t pos_ = 0;
    std::thread thread_; // last: starts when everything else is ready
};

#ifdef _WIN32
// Whether bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool wellFormedUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        unsigned low = 0x80, high = 0xBF;
        if (c < 0x80)
            n = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            n = 1;
        else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else
            return false;
        if (i + n >= s.size() && n > 0)
            return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if (t < (k == 1 ? low : 0x80) || t > (k == 1 ? high : 0xBF))
                return false;
        }
        i += n + 1;
    }
    return true;
}

// A name that libarchive keeps as the archive's own bytes (cpio, ISO 9660's Rock Ridge,
// ar, a zip without its UTF-8 flag) comes back from it on Windows widened a byte to a
// character, as if it were Latin-1: the "C" locale is the only one that leaves those
// bytes alone when it reads them, and it knows no charset. The Linux build takes them as
// they are, UTF-8 in any archive of the last decades; the same bytes are given back here
// when they are UTF-8. (A name held as Unicode, made of Latin-1 letters alone whose bytes
// happen to read as UTF-8, would be taken for such a one: no name in use looks like that.)
std::string unwidened(std::string utf8) {
    std::string bytes;
    bool high = false;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            bytes += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
            high = true;
        } else {
            return utf8; // a character past U+00FF: the name was Unicode
        }
    }
    return high && wellFormedUtf8(bytes) ? bytes : utf8;
}
#endif

// The member's name in UTF-8. libarchive built without iconv (on Windows) keeps a name it
// read as UTF-8 (a pax header) in UTF-16 only and will not give it back as UTF-8.
std::string memberPath(archive_entry* entry) {
#ifdef _WIN32
    if (const char* path = archive_entry_pathname_utf8(entry))
        return unwidened(path);
    if (const wchar_t* wide = archive_entry_pathname_w(entry)) {
        std::string utf8;
        Utf16ToUtf8 decoder;
        for (const wchar_t* p = wide; *p; ++p)
            decoder.take(static_cast<char16_t>(*p), utf8);
        decoder.finish(utf8);
        return utf8;
    }
#else
    if (const char* path = archive_entry_pathname_utf8(entry))
        return path;
#endif
    const char* path = archive_entry_pathname(entry);
    return path ? path : "";
}

// A WARC record holds an HTTP message as it came: its header is text, its body a
// document of its own, told by its bytes like any other (a body sent with
// "Content-Encoding: gzip" is a gzip stream).
void ReadHttpMessage(DocumentReader& reader, UnitResult& out, const std::string& name, ByteSource& data,
                     int depth) {
    constexpr std::size_t kMaxHeader = std::size_t{1} << 16;
    std::string head;
    std::size_t end = std::string::npos;
    std::string buffer(kReadSize, '\0');
    while (head.size() < kMaxHeader) {
        const std::size_t n = data.read(buffer.data(), std::min(buffer.size(), kMaxHeader - head.size()));
        if (n == 0)
            break;
        head.append(buffer.data(), n);
        if (!head.starts_with("HTTP/") && head.size() >= 5)
            break;
        if ((end = head.find("\r\n\r\n")) != std::string::npos)
            break;
    }
    if (!head.starts_with("HTTP/") || end == std::string::npos) {
        ReplaySource whole(head, data);
        reader.read(out, name, whole, depth + 1);
        return;
    }
    end += 4;
    reader.scanText(out, name, std::string_view(head).substr(0, end));
    ReplaySource body(std::string_view(head).substr(end), data);
    reader.read(out, name, body, depth + 1);
}

// The block of one WARC record: its Content-Length bytes, counted against the limits.
class WarcBlock : public ByteSource {
public:
    WarcBlock(ByteSource& in, std::uint64_t length, DocumentReader& reader)
        : in_(in), left_(length), reader_(reader) {}
    std::size_t read(char* to, std::size_t n) override {
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, left_));
        if (n == 0)
            return 0;
        const std::size_t got = in_.read(to, n);
        if (got == 0)
            throw SourceError("cut short");
        left_ -= got;
        reader_.spend(0);
        return got;
    }
    // Past what was not read.
    void skip() {
        char buffer[4096];
        while (read(buffer, sizeof buffer) > 0) {
        }
    }

private:
    ByteSource& in_;
    std::uint64_t left_;
    DocumentReader& reader_;
};

// A header field's value (the first of that name), without the blanks around it.
std::string_view headerField(std::string_view header, std::string_view field) {
    std::size_t at = 0;
    while (at < header.size()) {
        std::size_t end = header.find('\n', at);
        if (end == std::string_view::npos)
            end = header.size();
        std::string_view line = header.substr(at, end - at);
        at = end + 1;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon != field.size())
            continue;
        if (!EqualNoCase(line.substr(0, colon), field))
            continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        return value;
    }
    return {};
}

// A WARC file (ISO 28500), read here: libarchive's reader leaves out every record whose
// URI ends in "/" (a site's front page among them) and every record but responses and
// resources. Each record is a member named by its target URI (its record id without
// one); an HTTP message in it is read by ReadHttpMessage.
void ReadWarc(DocumentReader& reader, UnitResult& out, const Document& document, ByteSource& source) {
    const ReadLimits& limits = reader.limits();
    std::string pending; // read past a record's header: the start of its block
    std::string buffer(kReadSize, '\0');
    for (std::uint64_t record = 0;; ++record) {
        reader.checkTime();
        // The header, up to its blank line; the blank lines between records first.
        std::string header = std::move(pending);
        pending.clear();
        std::size_t end;
        for (;;) {
            while (header.starts_with("\r\n"))
                header.erase(0, 2);
            while (header.starts_with("\n"))
                header.erase(0, 1);
            if ((end = header.find("\r\n\r\n")) != std::string::npos ||
                header.size() > (std::size_t{1} << 16))
                break;
            const std::size_t n = source.read(buffer.data(), buffer.size());
            if (n == 0)
                break;
            header.append(buffer.data(), n);
        }
        if (header.empty())
            return;
        if (!header.starts_with("WARC/") || end == std::string::npos) {
            throw ReadError(record == 0
                                ? "not a readable archive: damaged data"
                                : "damaged archive: " +
                                      std::string(end == std::string::npos ? "cut short" : "damaged data"));
        }
        const std::string_view fields = std::string_view(header).substr(0, end + 2);
        const std::string_view lengthText = headerField(fields, "Content-Length");
        std::uint64_t length = 0;
        bool valid = !lengthText.empty() && lengthText.size() <= 18;
        for (const char c : lengthText)
            valid = valid && c >= '0' && c <= '9';
        if (!valid)
            throw ReadError("damaged archive: a record without its length");
        for (const char c : lengthText)
            length = length * 10 + static_cast<std::uint64_t>(c - '0');
        pending = header.substr(end + 4);
        std::string_view uri = headerField(fields, "WARC-Target-URI");
        if (uri.starts_with("file://")) // a file's name, as libarchive gives it
            uri.remove_prefix(7);
        if (uri.empty())
            uri = headerField(fields, "WARC-Record-ID");
        const std::string name = document.name + ":" + std::string(uri.empty() ? "record" : uri);
        reader.spend(0, 1);
        // The block: what was read past the header, then the rest from the source.
        const std::size_t early = static_cast<std::size_t>(std::min<std::uint64_t>(length, pending.size()));
        ReplaySource blockBytes(std::string_view(pending).substr(0, early), source);
        WarcBlock block(blockBytes, length, reader);
        std::string after = pending.substr(early);
        if (length > limits.maxMemberSize) {
            out.messages.push_back({Reason(name, "larger than " + sizeText(limits.maxMemberSize) +
                                                     " (--max-member-size); left out"),
                                    true});
            block.skip();
        } else if (reader.wanted(std::string(uri))) {
            try {
                ReadHttpMessage(reader, out, name, block, document.depth);
            } catch (const ReadError& e) {
                out.messages.push_back({Reason(name, e.what()), true});
            }
            block.skip();
        } else {
            block.skip();
        }
        pending = std::move(after);
    }
}

// Remembers the first bytes a stream gave, so that an archive that turns out to be
// none can be read again from the start as text.
class RecordedSource : public ByteSource {
public:
    explicit RecordedSource(ByteSource& inner) : inner_(inner) {}
    std::size_t read(char* to, std::size_t n) override {
        const std::size_t got = inner_.read(to, n);
        if (inner_.seekable())
            return got; // goes back by itself
        if (recorded_.size() + got <= kLimit)
            recorded_.append(to, got);
        else
            overflowed_ = true;
        return got;
    }
    bool seekable() const override { return inner_.seekable(); }
    std::int64_t seek(std::int64_t offset, int whence) override { return inner_.seek(offset, whence); }
    // All it gave, then the rest of the stream; null if too much was given to keep.
    std::unique_ptr<ByteSource> again() {
        if (inner_.seekable())
            return inner_.seek(0, SEEK_SET) == 0 ? std::make_unique<ReplaySource>(std::string_view(), inner_)
                                                 : nullptr;
        if (overflowed_)
            return nullptr;
        return std::make_unique<ReplaySource>(recorded_, inner_);
    }

private:
    static constexpr std::size_t kLimit = std::size_t{1} << 20;
    ByteSource& inner_;
    std::string recorded_;
    bool overflowed_ = false;
};

enum class Outcome {
    Read,
    NotAnArchive, // nothing read: no compressed stream or archive could be made out
    EmptyTar,     // a compressed stream that begins like the end of a tar archive
    EmptyZip,     // nothing but a zip archive's end record, or what begins like one
};

// How reading an archive went wrong before anything was read from it.
struct Unreadable {
    Outcome outcome;
    std::string why;
    bool compressed; // a compressed stream was made out, and is what is damaged
};

class ArchiveRead {
public:
    ArchiveRead(DocumentReader& reader, UnitResult& out, const Document& document, bool rawOnly,
                const StreamDecoder* decoder = nullptr)
        : reader_(reader), out_(out), name_(document.name), depth_(document.depth),
          office_(document.kind == DocumentKind::Office), kind_(document.kind), rawOnly_(rawOnly),
          decoder_(decoder) {}

    Unreadable run(ByteSource& source);

private:
    void openFormats(archive* a) const;
    void member(archive* a, Client& client, archive_entry* entry, bool bare);
    void officeMember(MemberSource& data, const std::string& memberName, const std::string& member);
    void skipRest(archive* a, archive_entry* entry, std::uint64_t read) const;

    DocumentReader& reader_;
    UnitResult& out_;
    const std::string& name_;
    int depth_;
    bool office_;
    DocumentKind kind_;
    bool rawOnly_;
    const StreamDecoder* decoder_;
    bool stop_ = false;
    std::uint64_t members_ = 0;
    std::string unreadable_; // why the first member could not be read at all
    std::unique_ptr<DocumentText> officeText_;
    std::string buffer_;
};

void ArchiveRead::openFormats(archive* a) const {
    // Only filters built into the library: none that runs another program. libarchive
    // built without a filter's library sets up the program of that name instead, so each
    // is asked for only when its library is there. (compress is libarchive's own code.)
    if (archive_zlib_version())
        archive_read_support_filter_gzip(a);
    if (archive_bzlib_version())
        archive_read_support_filter_bzip2(a);
    if (archive_liblzma_version()) {
        archive_read_support_filter_xz(a);
        archive_read_support_filter_lzma(a);
        archive_read_support_filter_lzip(a);
    }
    if (archive_libzstd_version())
        archive_read_support_filter_zstd(a);
    if (archive_liblz4_version())
        archive_read_support_filter_lz4(a);
    archive_read_support_filter_compress(a);
    if (!rawOnly_) {
        archive_read_support_format_zip(a);
        archive_read_support_format_tar(a);
        archive_read_support_format_gnutar(a);
        archive_read_support_format_empty(a);
        if (kind_ != DocumentKind::Office) {
            archive_read_support_format_7zip(a);
            archive_read_support_format_rar(a);
            archive_read_support_format_rar5(a);
            archive_read_support_format_cab(a);
            archive_read_support_format_xar(a);
            archive_read_support_format_lha(a);
            archive_read_support_format_iso9660(a);
            archive_read_support_format_cpio(a);
            archive_read_support_format_ar(a);
        }
    }
    archive_read_support_format_raw(a);
}

Unreadable ArchiveRead::run(ByteSource& source) {
    std::unique_ptr<archive, ArchiveFree> handle(archive_read_new());
    archive* const a = handle.get();
    openFormats(a);
    Client client{source, reader_};
    client.decoder = decoder_;
    const std::size_t messagesBefore = out_.messages.size();
    archive_read_set_callback_data(a, &client);
    archive_read_set_read_callback(a, readCallback);
    if (source.seekable())
        archive_read_set_seek_callback(a, seekCallback);
    auto fault = [&](std::string what) {
        if (client.failure)
            std::rethrow_exception(client.failure);
        return what + Damage(a);
    };
    // What may hold an archive and holds none is text, without a word.
    const bool maybe = kind_ == DocumentKind::MaybeArchive;
    const Unreadable none{Outcome::NotAnArchive, {}, false};
    // An archive that is encrypted, stored in a way libarchive does not read or a volume
    // of several is one: that is said, and it is not read as text.
    auto unreadable = [&](std::string what) {
        std::string damage = fault({});
        if (!IsUnreadable(damage))
            return false;
        out_.messages.push_back({Reason(name_, what + damage), true});
        return true;
    };
    // A compressed stream that cannot be opened is damaged, and so is what has an
    // archive's signature; what only began like one loses nothing when read as text.
    const bool signed_ = kind_ == DocumentKind::Compressed || kind_ == DocumentKind::Archive;
    if (archive_read_open1(a) != ARCHIVE_OK) {
        if (maybe)
            return none;
        if (unreadable({}))
            return {Outcome::Read, {}, false};
        return {Outcome::NotAnArchive, fault("not a readable archive: "), signed_};
    }
    const bool compressed = client.compressed(a);
    if (office_)
        officeText_ = std::make_unique<DocumentText>(reader_, out_, name_);
    for (bool first = true;; first = false) {
        // Every header costs time too (a million empty members, or a reader that spins).
        reader_.checkTime();
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a, &entry);
        if (maybe && members_ == 0 &&
            (r < ARCHIVE_WARN || r == ARCHIVE_EOF || archive_format(a) == ARCHIVE_FORMAT_RAW ||
             (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR)) {
            if (client.failure)
                std::rethrow_exception(client.failure);
            return none;
        }
        if (r == ARCHIVE_EOF) {
            if (first && compressed && (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR)
                return {Outcome::EmptyTar, {}, true};
            if (first && !compressed && !office_ &&
                (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP)
                return {Outcome::EmptyZip, "begins like an empty zip archive", false};
            break;
        }
        if (r < ARCHIVE_WARN) {
            if (unreadable(first ? "" : "damaged archive: "))
                break;
            if (first && !office_)
                return {Outcome::NotAnArchive, fault("not a readable archive: "), compressed || signed_};
            out_.messages.push_back({Reason(name_, fault("damaged archive: ")), true});
            break;
        }
        // The raw format takes whatever no other does: without a compressed stream
        // around it, the document only began like one.
        if (first && archive_format(a) == ARCHIVE_FORMAT_RAW && !compressed)
            return {Outcome::NotAnArchive, "not a compressed file or archive", false};
        if (archive_entry_filetype(entry) != AE_IFREG)
            continue;
        reader_.spend(0, 1);
        ++members_;
        member(a, client, entry, archive_format(a) == ARCHIVE_FORMAT_RAW);
        if (!unreadable_.empty())
            return {Outcome::NotAnArchive, unreadable_, compressed || signed_};
        if (stop_)
            break;
    }
    // A stream this program decoded ended at damage: said here unless the archive read
    // from it already said so (a tar member cut short).
    if (decoder_ && !decoder_->fault().empty() && out_.messages.size() == messagesBefore)
        out_.messages.push_back({Reason(name_, decoder_->fault() + "; the text before it is read"), true});
    return {Outcome::Read, {}, compressed};
}

void ArchiveRead::member(archive* a, Client& client, archive_entry* entry, bool bare) {
    const std::string member = memberPath(entry);
    // A compressed file that is no archive is the document itself.
    const std::string memberName = bare ? name_ : name_ + ":" + member;
    if (office_ ? !IsOfficeTextPart(member) && !IsXlsbPart(member) : !bare && !reader_.wanted(member)) {
        skipRest(a, entry, 0);
        return;
    }
    const ReadLimits& limits = reader_.limits();
    // (Without a password libarchive reads an encrypted member as damage, or as nothing.)
    if (archive_entry_is_data_encrypted(entry)) {
        out_.messages.push_back({Reason(memberName, std::string(kEncrypted) + "; left out"), true});
        stop_ = bare;
        skipRest(a, entry, 0);
        return;
    }
    if (archive_entry_size_is_set(entry) &&
        static_cast<std::uint64_t>(archive_entry_size(entry)) > limits.maxMemberSize) {
        out_.messages.push_back({Reason(memberName, "larger than " + sizeText(limits.maxMemberSize) +
                                                        " (--max-member-size); left out"),
                                 true});
        stop_ = bare;
        skipRest(a, entry, 0);
        return;
    }
    MemberSource data(a, client, reader_);
    // A large member, or a compressed file whose size is not known, is expanded on a
    // thread of its own while its text is scanned.
    const bool large = bare || !archive_entry_size_is_set(entry) || archive_entry_size(entry) > (4 << 20);
    try {
        if (office_) {
            officeMember(data, memberName, member);
        } else if (large && reader_.readAhead()) {
            ReadAhead ahead(data, reader_);
            reader_.read(out_, memberName, ahead, depth_ + 1);
        } else {
            reader_.read(out_, memberName, data, depth_ + 1);
        }
    } catch (const SubtreeLimit& e) {
        if (depth_ > 0)
            throw;
        out_.messages.push_back({Reason(memberName, std::string("left out whole: ") + e.what()), true});
        skipRest(a, entry, data.expanded());
    } catch (const MemberLimit& e) {
        if (client.failure)
            throw; // the member this archive is went past the limits: its owner says so
        if (depth_ > 0 && !bare)
            throw SubtreeLimit(Reason(memberName, e.what()));
        out_.messages.push_back({Reason(memberName, std::string(e.what()) + "; left out"), true});
        // The rest of a compressed file is all there is.
        stop_ = bare;
        if (!bare)
            skipRest(a, entry, data.expanded());
    } catch (const SourceError& e) {
        if (client.failure)
            throw; // the archive's own source: its owner reports it
        stop_ = true;
        // Damage before the first member gave a byte: what began like an archive or a
        // compressed stream may be none, and its bytes are read as text instead. (A member
        // that is encrypted, or stored in a way libarchive does not read, is no damage:
        // the archive is one.)
        const std::string damage = Damage(a);
        if (!office_ && members_ == 1 && data.expanded() == 0 && !IsUnreadable(damage)) {
            unreadable_ = "not a readable archive: " + damage;
            return;
        }
        out_.messages.push_back({Reason(memberName, e.what()), true});
    } catch (const ReadError& e) {
        out_.messages.push_back({Reason(memberName, e.what()), true});
    }
}

void ArchiveRead::officeMember(MemberSource& data, const std::string& memberName, const std::string& member) {
    const auto sink = [this](std::string_view text) { officeText_->feed(text); };
    OfficeXmlText xml(sink);
    XlsbText records(sink); // an Excel binary workbook's parts
    const bool binary = IsXlsbPart(member);
    officeText_->feed("\n");
    buffer_.resize(kReadSize);
    while (const std::size_t n = data.read(buffer_.data(), buffer_.size()))
        binary ? records.feed(std::string_view(buffer_.data(), n))
               : xml.feed(std::string_view(buffer_.data(), n));
    const std::string fault = binary ? records.finish() : xml.finish();
    if (!fault.empty())
        out_.messages.push_back(
            {Reason(memberName, binary ? "damaged records: " + fault
                                       : "damaged XML: " + fault + "; the text before it is read"),
             true});
}

// Going past the rest of a member in a compressed stream means expanding it: that
// counts against the input's budget, so that members left out cannot cost unbounded
// time either. A zip archive, or a tar file on disk, goes past without reading.
void ArchiveRead::skipRest(archive* a, archive_entry* entry, std::uint64_t read) const {
    if ((!decoder_ && archive_filter_count(a) <= 1) ||
        (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP ||
        !archive_entry_size_is_set(entry))
        return;
    const auto size = static_cast<std::uint64_t>(archive_entry_size(entry));
    if (size > read)
        reader_.spend(size - read);
}

// How many bytes it read.
std::uint64_t readAsText(DocumentReader& reader, UnitResult& out, const std::string& name,
                         ByteSource& source) {
    DocumentText text(reader, out, name);
    std::string buffer(kReadSize, '\0');
    std::uint64_t all = 0;
    while (const std::size_t n = source.read(buffer.data(), buffer.size())) {
        text.feed(std::string_view(buffer.data(), n));
        all += n;
    }
    return all;
}

// The bytes of a zip archive's end record with its comment, as its first bytes give them.
std::uint64_t endRecordSize(std::string_view head) {
    if (head.size() < 22)
        return 22;
    return 22 + (static_cast<unsigned char>(head[20]) |
                 static_cast<unsigned>(static_cast<unsigned char>(head[21])) << 8);
}

} // namespace

void ReadArchive(DocumentReader& reader, UnitResult& out, const Document& document) {
    const bool office = document.kind == DocumentKind::Office;
    ByteSource& source = document.rest;
    std::string bytes;
    std::unique_ptr<ByteSource> whole;
    if (!source.seekable() || source.seek(0, SEEK_SET) != 0) {
        if (document.kind == DocumentKind::Zip || office ||
            (document.kind == DocumentKind::Archive && document.head.starts_with("7z\xbc\xaf\x27\x1c"))) {
            // A zip archive is read from its directory at the end, a 7z archive from its
            // header there.
            bytes = reader.readAll(source, document.head);
            whole = std::make_unique<MemorySource>(bytes);
        } else {
            whole = std::make_unique<ReplaySource>(document.head, source);
        }
    }
    RecordedSource recorded(whole ? *whole : source);
    if (document.kind == DocumentKind::Archive && document.head.starts_with("WARC/")) {
        ReadWarc(reader, out, document, recorded);
        return;
    }
    // gzip, bzip2, xz and zstd are decoded here, ahead of libarchive (StreamDecoder.h).
    const std::unique_ptr<StreamDecoder> decoder =
        document.kind == DocumentKind::Compressed ? StreamDecoder::For(document.head, recorded) : nullptr;
    Unreadable first;
    try {
        first = ArchiveRead(reader, out, document, false, decoder.get())
                    .run(decoder ? static_cast<ByteSource&>(*decoder) : recorded);
    } catch (const NotDecodable& e) {
        first = {Outcome::NotAnArchive, e.what(), e.damaged()};
    }
    if (first.outcome == Outcome::Read)
        return;
    const std::unique_ptr<ByteSource> again = recorded.again();
    if (!again)
        throw ReadError(first.why + "; too much was read to read it again as text");
    if (first.outcome == Outcome::EmptyTar) {
        // What looked like the end of a tar archive is the text's first bytes: zeros.
        const std::unique_ptr<StreamDecoder> anew =
            decoder ? StreamDecoder::For(document.head, *again) : nullptr;
        ArchiveRead(reader, out, document, true, anew.get())
            .run(anew ? static_cast<ByteSource&>(*anew) : *again);
        return;
    }
    // A program that holds no archive is a binary file, read as one (EncodedText.h).
    if (document.kind == DocumentKind::MaybeArchive && LooksBinary(document.head)) {
        ReadBinary(reader, out, Document{document.name, {}, *again, DocumentKind::Binary, document.depth});
        return;
    }
    const std::uint64_t size = readAsText(reader, out, document.name, *again);
    // An empty archive is its end record and nothing more: more than that is text that
    // only began like one, and is said to be read as such.
    if (first.outcome == Outcome::EmptyZip) {
        if (size != endRecordSize(document.head))
            out.messages.push_back({Reason(document.name, first.why + "; read as text"), false});
        return;
    }
    if (first.why.empty())
        return; // what may have held an archive held none: it is text
    // Damage inside a compressed stream loses what it held; text that only began like
    // an archive loses nothing.
    out.messages.push_back({Reason(document.name, first.why + "; read as text"), first.compressed});
}

#endif

} // namespace ravelin::documents
