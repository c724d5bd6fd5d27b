// Mail messages and mbox mailboxes through GMime, a message at a time: each message's
// text goes to the scanner as soon as the message is parsed, and the content of its parts
// stays in the file, decoded from there as it is read, so that neither a mailbox of any
// length nor a message with a huge body is ever held whole in memory.
#include "FormatReader.h"

#ifdef RAVELIN_HAVE_GMIME
#include "GLibLog.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>
#endif

namespace ravelin::documents {

#ifndef RAVELIN_HAVE_GMIME

void ReadMail(DocumentReader&, UnitResult&, const Document&) {
    throw ReadError("this build cannot read mail");
}

#else

namespace {

template <class T> struct Unref {
    void operator()(T* p) const {
        if (p)
            g_object_unref(p);
    }
};
template <class T> using GPtr = std::unique_ptr<T, Unref<T>>;

// The document's bytes as GMime reads them: the head already read, then the rest of the
// source, which can go back. Shared by the stream the parser reads and the substreams
// that stand for the parts' content, each at a position of its own.
struct Origin {
    Origin(std::string_view h, ByteSource& r, std::int64_t base)
        : head(h), rest(&r), restBase(base), at(static_cast<std::int64_t>(h.size())) {}

    std::string_view head;
    ByteSource* rest;
    std::int64_t restBase; // where in `rest` the document's byte after the head is
    std::int64_t at;       // which byte of the document `rest` is at; -1: not known
    std::int64_t size = -1;
    // A failure of the source is not thrown through GMime's C frames; it is kept here
    // and thrown again once GMime has returned.
    std::exception_ptr failure;
    int refs = 1;

    gssize read(std::int64_t pos, char* to, std::size_t n) {
        if (failure)
            return -1;
        const auto headSize = static_cast<std::int64_t>(head.size());
        if (pos < headSize) {
            n = std::min(n, static_cast<std::size_t>(headSize - pos));
            std::memcpy(to, head.data() + pos, n);
            return static_cast<gssize>(n);
        }
        try {
            if (at != pos) {
                if (rest->seek(restBase + (pos - headSize), SEEK_SET) < 0)
                    return -1;
                at = pos;
            }
            const std::size_t got = rest->read(to, n);
            at += static_cast<std::int64_t>(got);
            if (got == 0)
                size = pos;
            return static_cast<gssize>(got);
        } catch (...) {
            failure = std::current_exception();
            return -1;
        }
    }

    std::int64_t length() {
        if (size >= 0 || failure)
            return size;
        try {
            const std::int64_t end = rest->seek(0, SEEK_END);
            at = -1;
            if (end >= restBase)
                size = static_cast<std::int64_t>(head.size()) + (end - restBase);
        } catch (...) {
            failure = std::current_exception();
        }
        return size;
    }

    void rethrow() const {
        if (failure)
            std::rethrow_exception(failure);
    }
};

struct RavelinMailSource {
    GMimeStream parent;
    Origin* origin;
};
struct RavelinMailSourceClass {
    GMimeStreamClass parent;
};

G_DEFINE_TYPE(RavelinMailSource, ravelin_mail_source, GMIME_TYPE_STREAM)

Origin& originOf(GMimeStream* stream) {
    return *reinterpret_cast<RavelinMailSource*>(stream)->origin;
}

gssize sourceRead(GMimeStream* stream, char* buffer, std::size_t n) {
    if (stream->bound_end != -1) {
        if (stream->position >= stream->bound_end)
            return 0;
        n = std::min(n, static_cast<std::size_t>(stream->bound_end - stream->position));
    }
    const gssize got = originOf(stream).read(stream->position, buffer, n);
    if (got > 0)
        stream->position += got;
    return got;
}

gssize sourceWrite(GMimeStream*, const char*, std::size_t) {
    return -1;
}

int sourceNothing(GMimeStream*) {
    return 0;
}

std::int64_t sourceEnd(GMimeStream* stream) {
    return stream->bound_end != -1 ? stream->bound_end : originOf(stream).length();
}

gboolean sourceEos(GMimeStream* stream) {
    // Known once a read met it (or its bounds, should they say more than the file
    // holds: a file cut while it is read), not looked for: a kept source would have
    // to read all of itself first.
    const std::int64_t size = originOf(stream).size;
    return (stream->bound_end != -1 && stream->position >= stream->bound_end) ||
           (size >= 0 && stream->position >= size);
}

gint64 sourceSeek(GMimeStream* stream, gint64 offset, GMimeSeekWhence whence) {
    gint64 to = offset;
    if (whence == GMIME_STREAM_SEEK_CUR) {
        to = stream->position + offset;
    } else if (whence == GMIME_STREAM_SEEK_END) {
        const std::int64_t end = sourceEnd(stream);
        if (end < 0)
            return -1;
        to = end + offset;
    }
    if (to < stream->bound_start || (stream->bound_end != -1 && to > stream->bound_end))
        return -1;
    stream->position = to;
    return to;
}

gint64 sourceTell(GMimeStream* stream) {
    return stream->position;
}

gint64 sourceLength(GMimeStream* stream) {
    const std::int64_t end = sourceEnd(stream);
    return end < 0 ? -1 : end - stream->bound_start;
}

GMimeStream* sourceSubstream(GMimeStream* stream, gint64 start, gint64 end) {
    auto* sub = static_cast<RavelinMailSource*>(g_object_new(ravelin_mail_source_get_type(), nullptr));
    sub->origin = reinterpret_cast<RavelinMailSource*>(stream)->origin;
    ++sub->origin->refs;
    g_mime_stream_construct(&sub->parent, start, end);
    return &sub->parent;
}

void sourceFinalize(GObject* object) {
    auto* self = reinterpret_cast<RavelinMailSource*>(object);
    if (self->origin && --self->origin->refs == 0)
        delete self->origin;
    G_OBJECT_CLASS(ravelin_mail_source_parent_class)->finalize(object);
}

void ravelin_mail_source_class_init(RavelinMailSourceClass* type) {
    G_OBJECT_CLASS(type)->finalize = &sourceFinalize;
    GMimeStreamClass* stream = &type->parent;
    stream->read = &sourceRead;
    stream->write = &sourceWrite;
    stream->flush = &sourceNothing;
    stream->close = &sourceNothing;
    stream->eos = &sourceEos;
    stream->reset = &sourceNothing;
    stream->seek = &sourceSeek;
    stream->tell = &sourceTell;
    stream->length = &sourceLength;
    stream->substream = &sourceSubstream;
}

void ravelin_mail_source_init(RavelinMailSource* self) {
    self->origin = nullptr;
}

GPtr<GMimeStream> sourceStream(std::string_view head, ByteSource& rest, std::int64_t restBase) {
    auto* s = static_cast<RavelinMailSource*>(g_object_new(ravelin_mail_source_get_type(), nullptr));
    s->origin = new Origin(head, rest, restBase);
    g_mime_stream_construct(&s->parent, 0, -1);
    return GPtr<GMimeStream>(&s->parent);
}

// A GMime stream as a document's source (an attachment's content, decoded as it is read).
class GMimeSource : public ByteSource {
public:
    GMimeSource(GMimeStream* stream, const Origin& origin) : stream_(stream), origin_(origin) {}
    std::size_t read(char* to, std::size_t n) override {
        // A decoding filter may take a block of its input and give nothing yet.
        for (;;) {
            const gssize got = g_mime_stream_read(stream_, to, n);
            if (got > 0)
                return static_cast<std::size_t>(got);
            origin_.rethrow();
            if (got < 0)
                throw SourceError("the part's content cannot be read");
            if (g_mime_stream_eos(stream_))
                return 0;
        }
    }

private:
    GMimeStream* stream_;
    const Origin& origin_;
};

// A source that cannot go back, kept as it is read so that it can: in memory while it is
// small, then in a temporary file (in memory still, where none can be made), so that a
// compressed mailbox costs no more memory than a mailbox on disk.
class KeptSource : public ByteSource {
public:
    KeptSource(ByteSource& inner, std::uint64_t limit) : inner_(inner), limit_(limit) {}
    ~KeptSource() override {
        if (file_)
            std::fclose(file_);
    }
    KeptSource(const KeptSource&) = delete;
    KeptSource& operator=(const KeptSource&) = delete;

    std::size_t read(char* to, std::size_t n) override {
        if (pos_ < size_) {
            n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - pos_));
            if (file_) {
                if (std::fseek(file_, static_cast<long>(pos_), SEEK_SET) != 0 ||
                    std::fread(to, 1, n, file_) != n)
                    throw SourceError("its temporary copy cannot be read back");
            } else {
                std::memcpy(to, memory_.data() + pos_, n);
            }
            pos_ += n;
            return n;
        }
        const std::size_t got = inner_.read(to, n);
        keep(to, got);
        pos_ += got;
        return got;
    }
    bool seekable() const override { return true; }
    std::int64_t seek(std::int64_t offset, int whence) override {
        if (whence == SEEK_END) {
            char block[1 << 16];
            pos_ = size_;
            while (read(block, sizeof block) > 0) {
            }
        }
        const std::int64_t to = offset + (whence == SEEK_SET   ? 0
                                          : whence == SEEK_CUR ? static_cast<std::int64_t>(pos_)
                                                               : static_cast<std::int64_t>(size_));
        if (to < 0 || static_cast<std::uint64_t>(to) > size_)
            return -1;
        pos_ = static_cast<std::uint64_t>(to);
        return to;
    }

private:
    void keep(const char* bytes, std::size_t n) {
        if (n == 0)
            return;
        if (!file_ && memory_.size() + n > kInMemory && !triedFile_) {
            triedFile_ = true;
            // long is 32 bits on Windows: the file's offsets must fit.
            if (limit_ < (std::uint64_t{1} << 31) || sizeof(long) >= 8)
                file_ = std::tmpfile();
            if (file_ && std::fwrite(memory_.data(), 1, memory_.size(), file_) != memory_.size()) {
                std::fclose(file_);
                file_ = nullptr;
            }
            if (file_)
                std::string().swap(memory_);
        }
        if (size_ + n > limit_)
            throw ReadError("larger than " + std::to_string(limit_) +
                            " bytes, the limit of --max-member-size");
        if (file_) {
            if (std::fseek(file_, 0, SEEK_END) != 0 || std::fwrite(bytes, 1, n, file_) != n)
                throw ReadError("its temporary copy cannot be written: " + std::string(std::strerror(errno)));
        } else {
            memory_.append(bytes, n);
        }
        size_ += n;
    }

    static constexpr std::size_t kInMemory = std::size_t{16} << 20;
    ByteSource& inner_;
    std::uint64_t limit_;
    std::string memory_;
    std::FILE* file_ = nullptr;
    bool triedFile_ = false;
    std::uint64_t size_ = 0; // taken from `inner_`
    std::uint64_t pos_ = 0;
};

// What the parser found it could not make sense of. The text of such a structure is
// still read (a multipart's lost parts land in its prologue or epilogue, which are read
// as text); the finding names it on standard error. Parts nested deeper than the parser
// follows (left encoded below) make the file a damaged one. A message that ends before
// its parts do is not: a missing last boundary is common in mail never damaged.
struct Faults {
    std::string first;
    bool damaged = false;

    static void onWarning(gint64 offset, GMimeParserWarning code, const gchar* item, gpointer data) {
        const char* what = nullptr;
        bool damage = false;
        switch (code) {
        case GMIME_WARN_TRUNCATED_MESSAGE:
            what = "the message is cut short";
            break;
        case GMIME_WARN_MALFORMED_MESSAGE:
            what = "malformed message";
            break;
        case GMIME_WARN_MALFORMED_MULTIPART:
            what = "a multipart without parts";
            break;
        case GMIME_CRIT_INVALID_HEADER_NAME:
            what = "invalid header name";
            break;
        case GMIME_CRIT_MULTIPART_WITHOUT_BOUNDARY:
            what = "a multipart without a boundary";
            break;
        case GMIME_CRIT_NESTING_OVERFLOW:
            what = "parts nested deeper than the parser follows; those below are read undecoded";
            damage = true;
            break;
        case GMIME_CRIT_PART_WITHOUT_HEADERS_OR_CONTENT:
            what = "a part without headers or content";
            break;
        default:
            // Repeated or conflicting headers and the like: every header is in the
            // header list, and read from there.
            return;
        }
        static_cast<Faults*>(data)->note(what, item, offset, damage);
    }

    void note(const std::string& what, const gchar* item, gint64 offset, bool damage = false) {
        damaged = damaged || damage;
        if (!first.empty())
            return;
        first = what;
        if (item && *item) {
            std::string shown = std::string(item).substr(0, 80);
            for (char& c : shown)
                c = c >= 0 && c < ' ' ? ' ' : c;
            first += " (" + shown + ")";
        }
        if (offset >= 0)
            first += " at byte " + std::to_string(offset);
    }
};

// An attachment waiting for the text of the mailbox to be ended: its part, whose content
// is still in the file.
struct Attachment {
    std::string name;
    GPtr<GMimePart> part;
};

// The text of a mail file, handed to the scanner as it is read, and its attachments,
// read as documents of their own once the text is ended.
class MailText {
public:
    MailText(DocumentReader& reader, UnitResult& out, const Document& document, const Origin& origin)
        : reader_(reader), out_(out), document_(document), origin_(origin) {}

    void feed(std::string_view s) {
        if (s.empty())
            return;
        if (!text_)
            text_.emplace(reader_, out_, document_.name, offset_);
        text_->feed(s);
        offset_ += s.size();
    }

    // The parts of a message in the order they stand, without recursion: the parser
    // follows parts 1024 deep, and so does this walk, on a stack of its own.
    void message(GMimeMessage* m) {
        struct Step {
            GMimeObject* object;
            GMimeMultipart* epilogueOf; // the end of a multipart: its epilogue
        };
        std::vector<Step> steps{{GMIME_OBJECT(m), nullptr}};
        while (!steps.empty()) {
            const Step step = steps.back();
            steps.pop_back();
            if (step.epilogueOf) {
                line(g_mime_multipart_get_epilogue(step.epilogueOf));
                continue;
            }
            GMimeObject* object = step.object;
            headers(object);
            if (GMIME_IS_MESSAGE(object)) {
                if (GMimeObject* body = g_mime_message_get_mime_part(GMIME_MESSAGE(object)))
                    steps.push_back({body, nullptr});
            } else if (GMIME_IS_MULTIPART(object)) {
                auto* multipart = GMIME_MULTIPART(object);
                // What stands outside the parts: a note to readers of old mail programs
                // mostly, but also whatever the parser could not place in a part.
                line(g_mime_multipart_get_prologue(multipart));
                steps.push_back({nullptr, multipart});
                for (int i = g_mime_multipart_get_count(multipart); i-- > 0;)
                    steps.push_back({g_mime_multipart_get_part(multipart, i), nullptr});
            } else if (GMIME_IS_MESSAGE_PART(object)) {
                if (GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object)))
                    steps.push_back({GMIME_OBJECT(inner), nullptr});
                else
                    dropped_ = true;
            } else if (GMIME_IS_PART(object)) {
                leaf(GMIME_PART(object));
            }
        }
    }

    // The bytes [from, to) of the file as text (to -1: to its end); with `skipBlank`, blank
    // lines alone are not text. Whether anything but blanks was there.
    bool raw(GMimeStream* file, gint64 from, gint64 to, bool skipBlank) {
        GPtr<GMimeStream> part(g_mime_stream_substream(file, from, to));
        GMimeSource source(part.get(), origin_);
        std::string block(kBlock, '\0');
        bool blank = true;
        while (const std::size_t n = source.read(block.data(), block.size())) {
            const std::string_view got(block.data(), n);
            if (blank && skipBlank && got.find_first_not_of(" \t\r\n") == std::string_view::npos)
                continue;
            blank = false;
            feed(got);
        }
        return !blank;
    }

    // Ends the text, then reads the attachments that wait; the text that follows goes on
    // as the same document, at its offset.
    void attachments() {
        text_.reset();
        std::vector<Attachment> waiting = std::move(waiting_);
        waiting_.clear();
        for (Attachment& a : waiting)
            attachment(a);
    }

    // After this many attachments the mailbox's text is ended to read them: their parts
    // are small, their content stays in the file, but a mailbox may hold any number.
    static constexpr std::size_t kWaitingAttachments = 256;

    // Whether the parser dropped a message inside the last one walked: one cut inside
    // its headers, which the parser keeps nothing of.
    bool dropped() { return std::exchange(dropped_, false); }
    bool manyWaiting() const { return waiting_.size() >= kWaitingAttachments; }

private:
    void line(const char* s) {
        if (s && *s) {
            feed(s);
            feed("\n");
        }
    }

    void headers(GMimeObject* object) {
        GMimeHeaderList* list = g_mime_object_get_header_list(object);
        const int count = list ? g_mime_header_list_get_count(list) : 0;
        std::string text;
        for (int i = 0; i < count; ++i) {
            GMimeHeader* h = g_mime_header_list_get_header_at(list, i);
            const char* name = g_mime_header_get_name(h);
            const char* value = g_mime_header_get_value(h);
            text += name ? name : "";
            text += ": ";
            text += value ? value : "";
            text += '\n';
            if (text.size() >= kBlock) {
                feed(text);
                text.clear();
            }
        }
        text += '\n';
        feed(text);
    }

    // The content of a part, decoded from its transfer encoding (and from its charset
    // to UTF-8, when it is given and known), as it is read.
    GPtr<GMimeStream> decoded(GMimePart* p, const char* charset) {
        GMimeDataWrapper* content = g_mime_part_get_content(p);
        GMimeStream* raw = content ? g_mime_data_wrapper_get_stream(content) : nullptr;
        if (!raw)
            return {};
        g_mime_stream_reset(raw);
        GPtr<GMimeStream> filtered(g_mime_stream_filter_new(raw));
        const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
        if (encoding == GMIME_CONTENT_ENCODING_BASE64 || encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
            encoding == GMIME_CONTENT_ENCODING_UUENCODE) {
            GPtr<GMimeFilter> decode(g_mime_filter_basic_new(encoding, FALSE));
            g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), decode.get());
        }
        if (charset && *charset) {
            if (GPtr<GMimeFilter> convert{g_mime_filter_charset_new(charset, "UTF-8")})
                g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), convert.get());
        }
        return filtered;
    }

    void leaf(GMimePart* p) {
        GMimeContentType* type = g_mime_object_get_content_type(GMIME_OBJECT(p));
        const char* filename = g_mime_part_get_filename(p);
        const bool textPart = type && g_mime_content_type_is_type(type, "text", "*");
        if (!textPart || (filename && *filename && !g_mime_content_type_is_type(type, "text", "plain") &&
                          !g_mime_content_type_is_type(type, "text", "html"))) {
            // Attached files are documents of their own, read by their content.
            g_object_ref(p);
            waiting_.push_back({filename && *filename ? filename : "attachment", GPtr<GMimePart>(p)});
            return;
        }
        GPtr<GMimeStream> body = decoded(p, g_mime_content_type_get_parameter(type, "charset"));
        if (!body)
            return;
        GMimeSource source(body.get(), origin_);
        std::string block(kBlock, '\0');
        while (const std::size_t n = source.read(block.data(), block.size()))
            feed(std::string_view(block.data(), n));
        feed("\n");
    }

    void attachment(Attachment& a) {
        const std::string name = document_.name + ":" + a.name;
        GPtr<GMimeStream> content = decoded(a.part.get(), nullptr);
        if (!content)
            return;
        GMimeSource source(content.get(), origin_);
        // A small one is read into memory, where the readers that want to go back (a zip
        // archive's directory stands at its end) can; a large one as it is decoded.
        GMimeDataWrapper* wrapper = g_mime_part_get_content(a.part.get());
        const gint64 encoded = g_mime_stream_length(g_mime_data_wrapper_get_stream(wrapper));
        if (encoded >= 0 && encoded <= kInMemory) {
            std::string bytes;
            std::string block(kBlock, '\0');
            while (const std::size_t n = source.read(block.data(), block.size()))
                bytes.append(block.data(), n);
            MemorySource memory(bytes);
            reader_.read(out_, name, memory, document_.depth + 1);
        } else {
            reader_.read(out_, name, source, document_.depth + 1);
        }
    }

    static constexpr std::size_t kBlock = std::size_t{1} << 16;
    static constexpr gint64 kInMemory = gint64{16} << 20;

    DocumentReader& reader_;
    UnitResult& out_;
    const Document& document_;
    const Origin& origin_;
    std::optional<DocumentText> text_;
    std::uint64_t offset_ = 0;
    std::vector<Attachment> waiting_;
    bool dropped_ = false;
};

constexpr std::size_t kSkipBlock = std::size_t{1} << 16;

// The bytes of a source from where it stands, up to a length.
class BoundedSource : public ByteSource {
public:
    BoundedSource(ByteSource& inner, std::uint64_t size) : inner_(inner), size_(size) {
        base_ = inner.seekable() ? inner.seek(0, SEEK_CUR) : -1;
    }
    std::size_t read(char* to, std::size_t n) override {
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - pos_));
        const std::size_t got = n ? inner_.read(to, n) : 0;
        pos_ += got;
        return got;
    }
    bool seekable() const override { return base_ >= 0; }
    std::int64_t seek(std::int64_t offset, int whence) override {
        if (base_ < 0)
            return -1;
        std::int64_t end = static_cast<std::int64_t>(size_);
        if (whence == SEEK_END) {
            const std::int64_t real = inner_.seek(0, SEEK_END);
            if (real < 0)
                return -1;
            end = std::min(end, real - base_);
        }
        const std::int64_t to = offset + (whence == SEEK_SET   ? 0
                                          : whence == SEEK_CUR ? static_cast<std::int64_t>(pos_)
                                                               : end);
        if (to < 0 || to > static_cast<std::int64_t>(size_) || inner_.seek(base_ + to, SEEK_SET) < 0)
            return -1;
        pos_ = static_cast<std::uint64_t>(to);
        return to;
    }
    // Goes past what is left of it.
    void skipRest() {
        if (base_ >= 0) {
            inner_.seek(base_ + static_cast<std::int64_t>(size_), SEEK_SET);
            pos_ = size_;
            return;
        }
        std::string block(kSkipBlock, '\0');
        while (read(block.data(), block.size()) > 0) {
        }
    }

private:
    ByteSource& inner_;
    std::uint64_t size_;
    std::uint64_t pos_ = 0;
    std::int64_t base_;
};

// Apple Mail's .emlx: a line with the message's byte count, the message, then a property
// list (flags, dates, the folder it came from) read as text.
void readEmlx(DocumentReader& reader, UnitResult& out, const Document& document) {
    std::uint64_t count = 0;
    const std::size_t skip = EmlxCountLine(document.head, &count);
    const std::string_view after = document.head.substr(skip);
    const std::string_view messageHead =
        after.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(count, after.size())));
    const std::string_view plistHead = after.substr(messageHead.size());
    {
        BoundedSource message(document.rest, count - messageHead.size());
        const Document mail{document.name, messageHead, message, DocumentKind::Mail, document.depth};
        ReadMail(reader, out, mail);
        message.skipRest();
    }
    DocumentText plist(reader, out, document.name, skip + count);
    plist.feed(plistHead);
    std::string block(kSkipBlock, '\0');
    while (const std::size_t n = document.rest.read(block.data(), block.size()))
        plist.feed(std::string_view(block.data(), n));
}

struct ParserOptionsFree {
    void operator()(GMimeParserOptions* p) const { g_mime_parser_options_free(p); }
};

} // namespace

void ReadMail(DocumentReader& reader, UnitResult& out, const Document& document) {
    static std::once_flag once;
    std::call_once(once, [] {
        g_mime_init();
        glib::CatchLibraryLog();
    });
    if (document.kind == DocumentKind::Emlx) {
        readEmlx(reader, out, document);
        return;
    }
    const glib::LibraryLog libraryLog;
    const std::string& name = document.name;
    const bool mailbox = document.kind == DocumentKind::Mailbox;

    // GMime goes back to a part's content when it is decoded; a source that cannot go
    // back (an archive's member, a pipe) is kept as it is read.
    std::optional<KeptSource> kept;
    ByteSource* rest = &document.rest;
    std::int64_t restBase = rest->seekable() ? rest->seek(0, SEEK_CUR) : -1;
    if (restBase < 0) {
        kept.emplace(document.rest, reader.limits().maxMemberSize);
        rest = &*kept;
        restBase = 0;
    }
    const std::string_view head = document.head;
    GPtr<GMimeStream> stream = sourceStream(head, *rest, restBase);
    const Origin& origin = originOf(stream.get());
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), mailbox ? GMIME_FORMAT_MBOX : GMIME_FORMAT_MESSAGE);
    g_mime_parser_set_persist_stream(parser.get(), TRUE);
    const std::unique_ptr<GMimeParserOptions, ParserOptionsFree> options(g_mime_parser_options_new());
    Faults faults;
    g_mime_parser_options_set_warning_callback(options.get(), &Faults::onWarning, &faults);
    MailText mail(reader, out, document, origin);
    std::size_t messages = 0;
    while (!g_mime_parser_eos(parser.get())) {
        GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options.get()));
        origin.rethrow();
        if (!message)
            break;
        ++messages;
        mail.message(message.get());
        if (mail.dropped()) {
            faults.note("a message inside the message cannot be parsed; the message's bytes are read as text",
                        nullptr, -1);
            const gint64 begin = mailbox ? g_mime_parser_get_mbox_marker_offset(parser.get()) : 0;
            mail.raw(stream.get(), std::max<gint64>(begin, 0), g_mime_parser_tell(parser.get()), false);
        }
        if (!mailbox)
            break;
        if (mail.manyWaiting())
            mail.attachments();
    }
    origin.rethrow();
    // Text the parser made nothing of: a message saved without its headers, text that
    // only looked like mail, or whatever follows the last message the parser made.
    const gint64 placed = messages == 0 ? 0 : g_mime_parser_tell(parser.get());
    parser.reset();
    // The blank lines that end a mailbox are no such text.
    if (placed >= 0 && mail.raw(stream.get(), placed, -1, messages > 0) && messages > 0)
        faults.note("bytes after the last message, read as text", nullptr, placed);
    if (messages == 0)
        out.messages.push_back({Reason(name, "no mail headers; read as text"), false});
    else if (!faults.first.empty())
        out.messages.push_back({Reason(name, (faults.damaged ? "damaged MIME: " : "broken MIME: ") +
                                                 faults.first + "; what was not understood is read as text"),
                                faults.damaged});
    if (libraryLog.complaints > 0 && faults.first.empty())
        out.messages.push_back(
            {Reason(name, "the mail library met parts it could not make sense of; they are read as text"),
             false});
    mail.attachments();
}

#endif

} // namespace ravelin::documents
