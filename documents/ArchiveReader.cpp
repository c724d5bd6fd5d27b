// Compressed files and archives through libarchive.
#include "FormatReader.h"
#include "OfficeXml.h"

#ifdef RAVELIN_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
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
    explicit Client(ByteSource& s) : source(s) {}
    ByteSource& source;
    std::unique_ptr<char[]> buffer{new char[kReadSize]};
    std::exception_ptr failure;
};

la_ssize_t readCallback(archive* a, void* data, const void** out) {
    auto* client = static_cast<Client*>(data);
    try {
        *out = client->buffer.get();
        return static_cast<la_ssize_t>(client->source.read(client->buffer.get(), kReadSize));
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

std::string describe(archive* a) {
    const char* s = archive_error_string(a);
    return s && *s ? s : "unknown error";
}

std::string sizeText(std::uint64_t n) {
    if (n % (std::uint64_t{1} << 30) == 0)
        return std::to_string(n >> 30) + " GiB";
    if (n % (std::uint64_t{1} << 20) == 0)
        return std::to_string(n >> 20) + " MiB";
    return std::to_string(n) + " bytes";
}

// One member's data, counted against the limits as it expands.
class MemberSource : public ByteSource {
public:
    MemberSource(archive* a, Client& client, const ReadLimits& limits)
        : a_(a), client_(client), limits_(limits), rawStart_(archive_filter_bytes(a, -1)) {}

    std::size_t read(char* to, std::size_t n) override {
        const la_ssize_t got = archive_read_data(a_, to, n);
        if (got < 0) {
            if (client_.failure)
                std::rethrow_exception(client_.failure);
            throw SourceError("damaged data: " + describe(a_));
        }
        expanded_ += static_cast<std::uint64_t>(got);
        if (expanded_ > limits_.maxMemberSize)
            throw SourceError("expands past " + sizeText(limits_.maxMemberSize) +
                              " (--max-member-size); the rest of the archive is not read");
        const auto raw =
            static_cast<double>(std::max<la_int64_t>(archive_filter_bytes(a_, -1) - rawStart_, 1));
        if (expanded_ > limits_.ratioFloor && static_cast<double>(expanded_) > limits_.maxRatio * raw)
            throw SourceError(
                "expands more than " + std::to_string(static_cast<long long>(limits_.maxRatio)) +
                " times its compressed size (--max-ratio); the rest of the archive is not read");
        return static_cast<std::size_t>(got);
    }

private:
    archive* a_;
    Client& client_;
    const ReadLimits& limits_;
    la_int64_t rawStart_;
    std::uint64_t expanded_ = 0;
};

// Reads a source ahead on a thread of its own, so that expanding a compressed stream
// and scanning its text share the cores. A failure of the source is handed over where
// it happened, after the bytes read before it.
class ReadAhead : public ByteSource {
public:
    explicit ReadAhead(ByteSource& inner) : inner_(inner), thread_([this] { run(); }) {}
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
            std::exception_ptr failure;
            try {
                n = inner_.read(chunk.data(), kChunk);
            } catch (...) {
                failure = std::current_exception();
            }
            chunk.resize(n);
            {
                std::lock_guard lock(mutex_);
                if (n > 0)
                    filled_.push_back(std::move(chunk));
                failure_ = failure;
                done_ = n == 0;
            }
            changed_.notify_all();
            if (n == 0)
                return;
        }
    }

    ByteSource& inner_;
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

// The member's name in UTF-8. libarchive built without iconv (on Windows) keeps a name it
// read as UTF-8 (a pax header) in UTF-16 only and will not give it back as UTF-8.
std::string memberPath(archive_entry* entry) {
    if (const char* path = archive_entry_pathname_utf8(entry))
        return path;
#ifdef _WIN32
    if (const wchar_t* wide = archive_entry_pathname_w(entry)) {
        std::string utf8;
        for (const wchar_t* p = wide; *p; ++p) {
            char32_t c = static_cast<char16_t>(*p);
            if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF)
                c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(*++p) - 0xDC00);
            AppendUtf8(c, utf8);
        }
        return utf8;
    }
#endif
    const char* path = archive_entry_pathname(entry);
    return path ? path : "";
}

bool isXmlPart(std::string_view path) {
    return path.ends_with(".xml") || path.ends_with(".rels");
}

void readArchive(DocumentReader& reader, UnitResult& out, const std::string& name, ByteSource& source,
                 int depth, bool office) {
    std::unique_ptr<archive, ArchiveFree> handle(archive_read_new());
    archive* const a = handle.get();
    // Only filters built into the library: none that runs another program.
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_lzma(a);
    archive_read_support_filter_zstd(a);
    archive_read_support_format_zip(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_gnutar(a);
    archive_read_support_format_empty(a);
    archive_read_support_format_raw(a);
    Client client{source};
    archive_read_set_callback_data(a, &client);
    archive_read_set_read_callback(a, readCallback);
    if (source.seekable())
        archive_read_set_seek_callback(a, seekCallback);
    auto failed = [&](const std::string& what) {
        if (client.failure)
            std::rethrow_exception(client.failure);
        throw ReadError(what + describe(a));
    };
    if (archive_read_open1(a) != ARCHIVE_OK)
        failed("not a readable archive: ");

    std::string officeText;
    // An office document is one document, whatever happens to its members.
    struct OfficeScan {
        DocumentReader& reader;
        UnitResult& out;
        const std::string& name;
        const std::string& text;
        bool office;
        ~OfficeScan() {
            if (office)
                reader.scanText(out, name, text);
        }
    } officeScan{reader, out, name, officeText, office};

    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r < ARCHIVE_WARN)
            failed("damaged archive: ");
        if (archive_entry_filetype(entry) != AE_IFREG)
            continue;
        const std::string member = memberPath(entry);
        // A compressed file that is no archive is the document itself.
        const bool bare = archive_format(a) == ARCHIVE_FORMAT_RAW;
        const std::string memberName = bare ? name : name + ":" + member;
        MemberSource data(a, client, reader.limits());
        // A large member, or a compressed file whose size is not known, is expanded on
        // a thread of its own while its text is scanned.
        const bool large = bare || !archive_entry_size_is_set(entry) || archive_entry_size(entry) > (4 << 20);
        try {
            if (!office && large && reader.readAhead()) {
                ReadAhead ahead(data);
                reader.read(out, memberName, ahead, depth + 1);
            } else if (!office) {
                reader.read(out, memberName, data, depth + 1);
            } else if (isXmlPart(member)) {
                const std::string xml = reader.readAll(data, {});
                officeText += '\n';
                const std::string fault = AppendOfficeXmlText(xml, officeText);
                if (!fault.empty())
                    out.messages.push_back({Reason(memberName, "damaged XML: " + fault), true});
            }
        } catch (const SourceError& e) {
            if (client.failure)
                throw; // the archive's own source: its owner reports it
            out.messages.push_back({Reason(memberName, e.what()), true});
            return;
        } catch (const ReadError& e) {
            out.messages.push_back({Reason(memberName, e.what()), true});
        }
    }
}

} // namespace

void ReadArchive(DocumentReader& reader, UnitResult& out, const Document& document) {
    const bool office = document.kind == DocumentKind::Office;
    ByteSource& source = document.rest;
    if (source.seekable() && source.seek(0, SEEK_SET) == 0) {
        readArchive(reader, out, document.name, source, document.depth, office);
    } else if (document.kind == DocumentKind::Zip || office) {
        // A zip archive is read from its directory at the end.
        const std::string bytes = reader.readAll(source, document.head);
        MemorySource memory(bytes);
        readArchive(reader, out, document.name, memory, document.depth, office);
    } else {
        ReplaySource replay(document.head, source);
        readArchive(reader, out, document.name, replay, document.depth, office);
    }
}

#endif

} // namespace ravelin::documents
