// Mail messages and mbox mailboxes through GMime.
#include "FormatReader.h"

#ifdef RAVELIN_HAVE_GMIME
#include <gmime/gmime.h>

#include <mutex>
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

struct Attachment {
    std::string name;
    std::string bytes;
};

// What the parser found it could not make sense of. The text of such a structure is
// still read (a multipart's lost parts land in its prologue or epilogue, which are read
// as text); the finding names it on standard error.
struct Faults {
    std::string first;
    static void onWarning(gint64 offset, GMimeParserWarning code, const gchar* item, gpointer data) {
        const char* what = nullptr;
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
            what = "parts nested too deeply";
            break;
        case GMIME_CRIT_PART_WITHOUT_HEADERS_OR_CONTENT:
            what = "a part without headers or content";
            break;
        default:
            // Repeated or conflicting headers and the like: every header is in the
            // header list, and read from there.
            return;
        }
        static_cast<Faults*>(data)->note(what, item, offset);
    }

    void note(const std::string& what, const gchar* item, gint64 offset) {
        if (!first.empty())
            return;
        first = "broken MIME: " + what;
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

class MailText {
public:
    // A multipart deeper than this is read as the text of its bytes: the parts below
    // are then not decoded, but nothing of them is lost.
    static constexpr int kMaxNesting = kMaxMimeNesting;

    std::string text;
    std::vector<Attachment> attachments;
    Faults& faults;

    explicit MailText(Faults& f) : faults(f) {}

    void headers(GMimeObject* object) {
        GMimeHeaderList* list = g_mime_object_get_header_list(object);
        const int count = list ? g_mime_header_list_get_count(list) : 0;
        for (int i = 0; i < count; ++i) {
            GMimeHeader* h = g_mime_header_list_get_header_at(list, i);
            const char* name = g_mime_header_get_name(h);
            const char* value = g_mime_header_get_value(h);
            text += name ? name : "";
            text += ": ";
            text += value ? value : "";
            text += '\n';
        }
        text += '\n';
    }

    void part(GMimeObject* object, int depth) {
        if (depth > kMaxNesting) {
            faults.note("parts nested more than " + std::to_string(kMaxNesting) + " deep", nullptr, -1);
            char* raw = g_mime_object_to_string(object, nullptr);
            text += raw ? raw : "";
            text += '\n';
            g_free(raw);
            return;
        }
        if (!GMIME_IS_MESSAGE(object))
            headers(object);
        if (GMIME_IS_MULTIPART(object)) {
            auto* multipart = GMIME_MULTIPART(object);
            // What stands outside the parts: a note to readers of old mail programs
            // mostly, but also whatever the parser could not place in a part.
            appendLine(g_mime_multipart_get_prologue(multipart));
            const int count = g_mime_multipart_get_count(multipart);
            for (int i = 0; i < count; ++i)
                part(g_mime_multipart_get_part(multipart, i), depth + 1);
            appendLine(g_mime_multipart_get_epilogue(multipart));
        } else if (GMIME_IS_MESSAGE_PART(object)) {
            if (GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object)))
                message(inner, depth + 1);
        } else if (GMIME_IS_PART(object)) {
            leaf(GMIME_PART(object));
        }
    }

    void message(GMimeMessage* m, int depth) {
        headers(GMIME_OBJECT(m));
        if (GMimeObject* body = g_mime_message_get_mime_part(m))
            part(body, depth);
    }

private:
    void appendLine(const char* s) {
        if (s && *s) {
            text += s;
            text += '\n';
        }
    }

    static std::string decoded(GMimePart* p) {
        GMimeDataWrapper* content = g_mime_part_get_content(p);
        if (!content)
            return {};
        GPtr<GMimeStream> stream(g_mime_stream_mem_new());
        g_mime_data_wrapper_write_to_stream(content, stream.get());
        GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
        return bytes ? std::string(reinterpret_cast<const char*>(bytes->data), bytes->len) : std::string();
    }

    void leaf(GMimePart* p) {
        GMimeContentType* type = g_mime_object_get_content_type(GMIME_OBJECT(p));
        const char* filename = g_mime_part_get_filename(p);
        const bool textPart = type && g_mime_content_type_is_type(type, "text", "*");
        if (!textPart || (filename && *filename && !g_mime_content_type_is_type(type, "text", "plain") &&
                          !g_mime_content_type_is_type(type, "text", "html"))) {
            // Attached files are documents of their own, read by their content.
            attachments.push_back({filename && *filename ? filename : "attachment", decoded(p)});
            return;
        }
        std::string body = decoded(p);
        const char* charset = g_mime_content_type_get_parameter(type, "charset");
        if (charset && *charset) {
            iconv_t cd = g_mime_iconv_open("UTF-8", charset);
            if (cd != reinterpret_cast<iconv_t>(-1)) {
                if (char* utf8 = g_mime_iconv_strndup(cd, body.data(), body.size())) {
                    body = utf8;
                    g_free(utf8);
                }
                g_mime_iconv_close(cd);
            }
        }
        text += body;
        text += '\n';
    }
};

} // namespace

void ReadMail(DocumentReader& reader, UnitResult& out, const Document& document) {
    const std::string bytes = reader.readAll(document.rest, document.head);
    const std::string& name = document.name;
    const bool mailbox = document.kind == DocumentKind::Mailbox;
    const int depth = document.depth;
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });

    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), mailbox ? GMIME_FORMAT_MBOX : GMIME_FORMAT_MESSAGE);
    GMimeParserOptions* options = g_mime_parser_options_new();
    Faults faults;
    g_mime_parser_options_set_warning_callback(options, &Faults::onWarning, &faults);
    MailText mail(faults);
    std::size_t messages = 0;
    while (!g_mime_parser_eos(parser.get())) {
        GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options));
        if (!message)
            break;
        ++messages;
        mail.message(message.get(), 0);
        if (!mailbox)
            break;
    }
    const gint64 placed = g_mime_parser_tell(parser.get());
    g_mime_parser_options_free(options);
    if (messages == 0) {
        // A message saved without its headers, or text that only looked like mail.
        reader.scanText(out, name, bytes);
        out.messages.push_back({Reason(name, "no mail headers; read as text"), false});
    } else {
        // Whatever follows the last message the parser made.
        if (placed >= 0 && static_cast<std::size_t>(placed) < bytes.size() &&
            bytes.find_first_not_of(" \t\r\n", static_cast<std::size_t>(placed)) != std::string::npos) {
            faults.note("bytes after the last message, read as text", nullptr, placed);
            mail.text.append(bytes, static_cast<std::size_t>(placed));
        }
        reader.scanText(out, name, mail.text);
        if (!faults.first.empty())
            out.messages.push_back(
                {Reason(name, faults.first + "; what was not understood is read as text"), false});
    }
    for (const Attachment& a : mail.attachments) {
        MemorySource source(a.bytes);
        reader.read(out, name + ":" + a.name, source, depth + 1);
    }
}

#endif

} // namespace ravelin::documents
