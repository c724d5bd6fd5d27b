#pragma once

// The one interface of the format readers. DocumentReader tells a document's kind by its
// first bytes (the signatures in Formats.cpp) and hands it to the reader of that format
// (FormatTable.h), which gives the document's text
// back to DocumentReader (scanText), and each document it holds (an archive's member, a
// mail's attachment) to DocumentReader::read.
//
// A reader that needs a library (libarchive, GMime, Qt for RTF, poppler, libgsf, libpff)
// lives in a module of its own in ravelin-extract on Linux, loaded when a document first
// needs it (FormatModules.cpp): a run over plain text then starts without some thirty
// libraries, which cost more than reading a small file. The tests, the fuzz targets and
// the Windows build link the readers in (LinkedFormats.cpp).

#include "DocumentReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ravelin::documents {

// A document as its reader gets it: the first bytes, already read, and the rest.
struct Document {
    const std::string& name;
    std::string_view head;
    ByteSource& rest; // the bytes after `head`
    DocumentKind kind;
    int depth; // how many archives or messages it is inside
};

// Reads the document; what cannot be read at all is a ReadError, what was read before
// stays in `out`.
using FormatReader = void (*)(DocumentReader& reader, UnitResult& out, const Document& document);

// The readers, a file each. Compressed files and archives (office documents among them,
// as one document of their XML text):
void ReadArchive(DocumentReader& reader, UnitResult& out, const Document& document);
// A mail message, or every message of an mbox mailbox: headers decoded, every text part
// in its charset, attachments as documents of their own.
void ReadMail(DocumentReader& reader, UnitResult& out, const Document& document);
// The text of an RTF document, as the program's own reader gives it.
void ReadRtfText(DocumentReader& reader, UnitResult& out, const Document& document);

// A PDF document: the text of its pages, the targets of its links, its notes, document
// information and XMP metadata.
void ReadPdf(DocumentReader& reader, UnitResult& out, const Document& document);
// An OLE2 compound file: Word, Excel and PowerPoint 97-2003 documents and Outlook messages
// (their attachments as documents of their own), and the text in the streams of any other.
void ReadOle2(DocumentReader& reader, UnitResult& out, const Document& document);
// Outlook's data files (.pst, .ost): every folder's messages, contacts, calendar items,
// notes and tasks, attachments as documents of their own.
void ReadPst(DocumentReader& reader, UnitResult& out, const Document& document);

// Text in UTF-16 or UTF-32; needs no library, so it is always linked in.
void ReadUtf16(DocumentReader& reader, UnitResult& out, const Document& document);
// A binary file: its bytes as text, and its UTF-16LE strings (EncodedText.h).
void ReadBinary(DocumentReader& reader, UnitResult& out, const Document& document);

// Address books, web pages and flat OpenDocument files, their text decoded
// (TextFormats.cpp); they need no library. Apple Mail's .emlx goes to the mail module.
void ReadVcard(DocumentReader& reader, UnitResult& out, const Document& document);
void ReadLdif(DocumentReader& reader, UnitResult& out, const Document& document);
void ReadHtml(DocumentReader& reader, UnitResult& out, const Document& document);
void ReadFlatOdf(DocumentReader& reader, UnitResult& out, const Document& document);
// The length of an .emlx file's first line, the message's byte count (in `count`); 0
// when the head starts with none.
std::size_t EmlxCountLine(std::string_view head, std::uint64_t* count = nullptr);

} // namespace ravelin::documents
