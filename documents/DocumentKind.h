#pragma once

// What a document is, told by its first bytes (the signatures are in Formats.cpp).

#include <cstddef>
#include <string_view>

namespace ravelin::documents {

enum class DocumentKind {
    Plain,
    Utf16LE,
    Utf16BE,
    Utf32LE,
    Utf32BE,
    Binary, // zero bytes in the head, no known signature: its ASCII and UTF-16LE text
    Rtf,
    Compressed,
    Zip,
    Tar,
    // Any other archive libarchive reads: 7z, RAR, CAB, xar, LHA, cpio, ar, WARC, ISO 9660.
    Archive,
    // What may hold an archive further on than its first bytes: a program that may carry
    // one after it (a self-extracting archive), and a run of zeros that may be an ISO 9660
    // image's system area. Read as text, without a word, when it holds none.
    MaybeArchive,
    Office,
    Mail,
    Mailbox,
    Pdf,
    Ole2,
    Pst,
    // Text that folds or encodes what it says (EscapedText.h, TextFormats.cpp).
    Vcard,
    Ldif,
    Html,
    FlatOdf,
    Emlx
};

// What a document is, by its first bytes (a few KiB) and, for office documents and
// mail, its name.
DocumentKind ClassifyDocument(std::string_view name, std::string_view head);
// Bytes to look at for ClassifyDocument.
inline constexpr std::size_t kHeadSize = 4096;

} // namespace ravelin::documents
