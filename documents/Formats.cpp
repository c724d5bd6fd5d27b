// What a document is, by its signature, and the rows of the format table.
#include "FormatTable.h"

#include "AsciiCase.h"
#include "EncodedText.h"
#include "EscapedText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace ravelin::documents {
namespace {

bool isOfficeName(std::string_view name) {
    static constexpr std::array<std::string_view, 13> kExtensions = {
        ".docx", ".docm", ".dotx", ".xlsx", ".xlsm", ".xlsb", ".pptx",
        ".pptm", ".odt",  ".ods",  ".odp",  ".ott",  ".odg"};
    return std::any_of(kExtensions.begin(), kExtensions.end(),
                       [&](std::string_view e) { return EndsWithNoCase(name, e); });
}

// A header line: a name of printable characters other than ":" and space, then ":".
bool isHeaderLine(std::string_view line, std::string_view* name = nullptr) {
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos)
        return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (line[i] <= ' ' || line[i] > '~')
            return false;
    if (name)
        *name = line.substr(0, colon);
    return true;
}

// A message begins with header lines, among them "From:" and one that only mail has.
bool looksLikeMail(std::string_view name, std::string_view head) {
    if (EndsWithNoCase(name, ".eml"))
        return true;
    bool from = false;
    bool mailOnly = false;
    std::size_t lines = 0;
    while (!head.empty() && lines++ < 40) {
        std::size_t end = head.find('\n');
        if (end == std::string_view::npos)
            break; // the head may cut a line
        std::string_view line = head.substr(0, end);
        head.remove_prefix(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            break;
        if (line[0] == ' ' || line[0] == '\t')
            continue; // a folded header goes on
        std::string_view header;
        if (!isHeaderLine(line, &header))
            return false;
        from = from || EqualNoCase(header, "From");
        for (std::string_view h :
             {"Date", "Subject", "Message-ID", "Received", "MIME-Version", "Return-Path"})
            mailOnly = mailOnly || EqualNoCase(header, h);
    }
    return from && mailOnly;
}

// An mbox mailbox starts with a "From " line, and its first message with headers.
bool looksLikeMailbox(std::string_view head) {
    if (!head.starts_with("From "))
        return false;
    const std::size_t end = head.find('\n');
    return end != std::string_view::npos && looksLikeMail({}, head.substr(end + 1));
}

bool isOfficeZip(std::string_view name, std::string_view head) {
    return isOfficeName(name) || head.find("[Content_Types].xml") != std::string_view::npos ||
           head.find("mimetypeapplication/vnd.oasis.opendocument") != std::string_view::npos;
}

bool bzip2BlockSize(std::string_view, std::string_view head) {
    return head.size() > 3 && head[3] >= '1' && head[3] <= '9';
}

// Outlook's data files: "!BDN", then the client's mark, "SM" (.pst) or "SO" (.ost).
bool outlookClient(std::string_view, std::string_view head) {
    return head.size() >= 10 && (head.substr(8, 2) == "SM" || head.substr(8, 2) == "SO");
}

bool mailbox(std::string_view, std::string_view head) {
    return looksLikeMailbox(head);
}

// Text in UTF-16 or UTF-32 as EncodedText.h tells it, with or without its byte-order mark.
template <DocumentKind kind> bool encodedText(std::string_view, std::string_view head) {
    return ClassifyEncodedText(head) == kind;
}

// An .lzma file (LZMA_Alone) has no magic: its properties byte as every writer sets it
// (lc=3, lp=0, pb=2), a dictionary size that is a power of two or one and a half times
// one, and a size unknown or below 256 GiB, as libarchive's own test has it.
bool looksLikeLzma(std::string_view, std::string_view head) {
    if (head.size() < 13)
        return false;
    const auto byte = [&](std::size_t i) {
        return static_cast<std::uint64_t>(static_cast<unsigned char>(head[i]));
    };
    const std::uint64_t dict = byte(1) | byte(2) << 8 | byte(3) << 16 | byte(4) << 24;
    bool known = false;
    for (int b = 12; b <= 30 && !known; ++b)
        known = dict == (std::uint64_t{1} << b) || dict == (std::uint64_t{3} << (b - 1));
    if (!known)
        return false;
    bool unknownSize = true;
    for (std::size_t i = 5; i < 13; ++i)
        unknownSize = unknownSize && byte(i) == 0xff;
    return unknownSize || (byte(10) == 0 && byte(11) == 0 && byte(12) == 0);
}
// An LHA archive's first header: its method "-lh?-" or "-lz?-" at its third byte.
bool looksLikeLha(std::string_view, std::string_view head) {
    return head.size() >= 22 && head[3] == 'l' && (head[4] == 'h' || head[4] == 'z') && head[6] == '-';
}
// A head of zeros only: the system area an ISO 9660 image begins with.
bool allZeros(std::string_view, std::string_view head) {
    return head.size() == kHeadSize && head.find_first_not_of('\0') == std::string_view::npos;
}
bool binary(std::string_view, std::string_view head) {
    return LooksBinary(head);
}

// Apple Mail's .emlx: a line with the message's byte count, then the message.
bool emlx(std::string_view name, std::string_view head) {
    const std::size_t count = EmlxCountLine(head);
    return count > 0 && (EndsWithNoCase(name, ".emlx") || looksLikeMail({}, head.substr(count)));
}

// A named signature: bytes at an offset, and whatever else must hold where the bytes alone
// say too little. The first that matches tells the kind.
struct Signature {
    const char* name;
    DocumentKind kind;
    std::size_t offset;
    std::string_view bytes;
    bool (*also)(std::string_view name, std::string_view head) = nullptr;
};

using std::string_view_literals::operator""sv;
constexpr Signature kSignatures[] = {
    {"gzip", DocumentKind::Compressed, 0, "\x1f\x8b"sv},
    {"xz", DocumentKind::Compressed, 0,
     "\xfd"
     "7zXZ\0"sv},
    {"zstd", DocumentKind::Compressed, 0, "\x28\xb5\x2f\xfd"sv},
    {"bzip2", DocumentKind::Compressed, 0, "BZh"sv, bzip2BlockSize},
    {"compress", DocumentKind::Compressed, 0, "\x1f\x9d"sv},
    {"lz4", DocumentKind::Compressed, 0, "\x04\x22\x4d\x18"sv},
    {"lz4 (legacy)", DocumentKind::Compressed, 0, "\x02\x21\x4c\x18"sv},
    {"lzip", DocumentKind::Compressed, 0, "LZIP"sv},
    {"lzma", DocumentKind::Compressed, 0, "\x5d"sv, looksLikeLzma},
    {"7z", DocumentKind::Archive, 0, "7z\xbc\xaf\x27\x1c"sv},
    {"RAR", DocumentKind::Archive, 0, "Rar!\x1a\x07"sv},
    {"CAB", DocumentKind::Archive, 0, "MSCF\0\0\0\0"sv},
    {"xar", DocumentKind::Archive, 0, "xar!"sv},
    {"ar", DocumentKind::Archive, 0, "!<arch>\n"sv},
    {"cpio (odc)", DocumentKind::Archive, 0, "070707"sv},
    {"cpio (newc)", DocumentKind::Archive, 0, "070701"sv},
    {"cpio (newc, checksummed)", DocumentKind::Archive, 0, "070702"sv},
    {"cpio (binary)", DocumentKind::Archive, 0, "\xc7\x71"sv},
    {"cpio (binary, big-endian)", DocumentKind::Archive, 0, "\x71\xc7"sv},
    {"WARC", DocumentKind::Archive, 0, "WARC/"sv},
    {"LHA", DocumentKind::Archive, 2, "-"sv, looksLikeLha},
    // An office document is a zip archive with a name or a first member that says so.
    {"office document", DocumentKind::Office, 0, "PK\x03\x04"sv, isOfficeZip},
    {"empty office document", DocumentKind::Office, 0, "PK\x05\x06"sv, isOfficeZip},
    {"zip", DocumentKind::Zip, 0, "PK\x03\x04"sv},
    {"zip volumes", DocumentKind::Zip, 0, "PK\x07\x08"sv},
    {"empty zip", DocumentKind::Zip, 0, "PK\x05\x06"sv},
    {"PDF", DocumentKind::Pdf, 0, "%PDF-"sv},
    {"OLE2", DocumentKind::Ole2, 0, "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"sv},
    {"Outlook data file", DocumentKind::Pst, 0, "!BDN"sv, outlookClient},
    {"tar", DocumentKind::Tar, 257, "ustar"sv},
    // (A UTF-32LE mark begins like a UTF-16LE one: the text after it tells.)
    {"UTF-32LE", DocumentKind::Utf32LE, 0, "\xff\xfe\0\0"sv, encodedText<DocumentKind::Utf32LE>},
    {"UTF-32BE", DocumentKind::Utf32BE, 0, "\0\0\xfe\xff"sv},
    {"UTF-16LE", DocumentKind::Utf16LE, 0, "\xff\xfe"sv},
    {"UTF-16BE", DocumentKind::Utf16BE, 0, "\xfe\xff"sv},
    {"RTF", DocumentKind::Rtf, 0, "{\\rtf"sv}, // as the program's RTF reader tells RTF
    // What may hold an archive further on: a program with a self-extracting archive after
    // it, an ISO 9660 image's system area.
    {"program", DocumentKind::MaybeArchive, 0, "MZ"sv},
    {"zeros", DocumentKind::MaybeArchive, 0, ""sv, allZeros},
    {"mbox", DocumentKind::Mailbox, 0, "From "sv, mailbox},
    {"mail", DocumentKind::Mail, 0, ""sv, looksLikeMail},
    // Without a mark, by where the zero bytes of the head stand; what has zeros and is no
    // such text is a binary file.
    {"UTF-32LE without a mark", DocumentKind::Utf32LE, 0, ""sv, encodedText<DocumentKind::Utf32LE>},
    {"UTF-32BE without a mark", DocumentKind::Utf32BE, 0, ""sv, encodedText<DocumentKind::Utf32BE>},
    {"UTF-16LE without a mark", DocumentKind::Utf16LE, 0, ""sv, encodedText<DocumentKind::Utf16LE>},
    {"UTF-16BE without a mark", DocumentKind::Utf16BE, 0, ""sv, encodedText<DocumentKind::Utf16BE>},
    {"binary", DocumentKind::Binary, 0, ""sv, binary},
    {"emlx", DocumentKind::Emlx, 0, ""sv, emlx},
    // Text whose bytes fold or escape it (EscapedText.h).
    {"vCard", DocumentKind::Vcard, 0, ""sv, IsVcard},
    {"LDIF", DocumentKind::Ldif, 0, ""sv, IsLdif},
    {"flat OpenDocument", DocumentKind::FlatOdf, 0, ""sv, IsFlatOdf},
    {"HTML", DocumentKind::Html, 0, ""sv, IsHtml},
};

// Each kind once, in the order --help lists them.
constexpr FormatInfo kFormats[] = {
    {DocumentKind::Plain, Module::None, nullptr, nullptr, nullptr},
    {DocumentKind::Rtf, Module::Rtf, nullptr, nullptr, "RTF"},
    {DocumentKind::Utf16LE, Module::None, &ReadUtf16, nullptr,
     "UTF-16 and UTF-32 text (with a byte-order mark or without)"},
    {DocumentKind::Utf16BE, Module::None, &ReadUtf16, nullptr, nullptr},
    {DocumentKind::Utf32LE, Module::None, &ReadUtf16, nullptr, nullptr},
    {DocumentKind::Utf32BE, Module::None, &ReadUtf16, nullptr, nullptr},
    {DocumentKind::Binary, Module::None, &ReadBinary, nullptr, "binary files (their UTF-16LE strings too)"},
    {DocumentKind::Compressed, Module::Archive, nullptr, "archives",
     "gzip, bzip2, xz, zstd, lz4, lzip, .lzma and .Z files"},
    {DocumentKind::Zip, Module::Archive, nullptr, "archives",
     "zip, tar, 7z, RAR, CAB, xar, LHA, ISO 9660, cpio, ar and WARC archives (self-extracting and split ones "
     "too)"},
    {DocumentKind::Tar, Module::Archive, nullptr, "archives", nullptr},
    {DocumentKind::Archive, Module::Archive, nullptr, "archives", nullptr},
    {DocumentKind::MaybeArchive, Module::Archive, nullptr, "archives", nullptr},
    {DocumentKind::Office, Module::Archive, nullptr, "archives",
     ".docx/.xlsx/.xlsb/.pptx and .odt/.ods/.odp documents"},
    {DocumentKind::Mail, Module::Mail, nullptr, "attachments", "mail files (.eml)"},
    {DocumentKind::Mailbox, Module::Mail, nullptr, "attachments", "mbox mailboxes"},
    {DocumentKind::Emlx, Module::Mail, nullptr, "attachments", "Apple Mail messages (.emlx)"},
    {DocumentKind::Vcard, Module::None, &ReadVcard, nullptr, "vCard address books (.vcf)"},
    {DocumentKind::Ldif, Module::None, &ReadLdif, nullptr, "LDIF address books (.ldif)"},
    {DocumentKind::Html, Module::None, &ReadHtml, nullptr,
     "HTML and XHTML pages (character references and escaped links decoded)"},
    {DocumentKind::FlatOdf, Module::None, &ReadFlatOdf, nullptr,
     "flat OpenDocument files (.fodt/.fods/.fodp)"},
    {DocumentKind::Pdf, Module::Pdf, nullptr, nullptr, "PDF documents"},
    {DocumentKind::Ole2, Module::Ole2, nullptr, "attachments",
     "Word, Excel and PowerPoint 97-2003 documents (.doc .xls .ppt) and Outlook messages (.msg)"},
    {DocumentKind::Pst, Module::Pst, nullptr, "attachments", "Outlook data files (.pst .ost)"},
};

constexpr const char* kModuleNames[] = {"",
#define RAVELIN_MODULE_NAME(module, name, reader, library, sources) name,
                                        RAVELIN_FORMAT_MODULES(RAVELIN_MODULE_NAME)
#undef RAVELIN_MODULE_NAME
};

} // namespace

DocumentKind ClassifyDocument(std::string_view name, std::string_view head) {
    for (const Signature& s : kSignatures) {
        if (head.size() < s.offset + s.bytes.size() || head.substr(s.offset, s.bytes.size()) != s.bytes)
            continue;
        if (!s.also || s.also(name, head))
            return s.kind;
    }
    return DocumentKind::Plain;
}

std::span<const FormatInfo> Formats() {
    return kFormats;
}

const FormatInfo& FormatOf(DocumentKind kind) {
    for (const FormatInfo& f : kFormats)
        if (f.kind == kind)
            return f;
    throw std::logic_error("a kind of document without a row in the format table");
}

const char* ModuleName(Module module) {
    return kModuleNames[static_cast<std::size_t>(module)];
}

bool ModuleBuilt(Module module) {
    if (module == Module::None)
        return true;
    // The build names the modules whose libraries it found, each between spaces.
    const std::string name = std::string(" ") + ModuleName(module) + " ";
    return std::strstr(" " RAVELIN_BUILT_MODULES " ", name.c_str()) != nullptr;
}

std::string ReadableFormats() {
    std::string read;
    std::string lacking;
    for (const FormatInfo& f : kFormats) {
        if (!f.help)
            continue;
        std::string& list = ModuleBuilt(f.module) ? read : lacking;
        list += list.empty() ? "" : ", ";
        list += f.help;
    }
    if (!lacking.empty())
        read += " (this build lacks the libraries to read " + lacking + ")";
    return read;
}

} // namespace ravelin::documents
