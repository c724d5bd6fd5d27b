#pragma once
// The text walks of the streams of OLE2 documents (Ole2Reader.cpp opens the container).
// Each walk appends the text it reads, in UTF-8, and returns what it could not read
// (empty when it read everything); what it could not read has been read for its runs of
// text all the same.

#include <cstdint>
#include <string>
#include <string_view>

namespace ravelin::documents::ole2 {

// Word 97-2003 through the piece table of its table stream; Word 6 and 95 as the 8-bit
// text between the bounds its header gives.
std::string WordText(std::string_view wordDocument, std::string_view table, std::string& out);
// Excel: the shared strings, cells of text, sheet names, headers, text boxes, and the
// runs of text of links, drawings, formulas and validation prompts, of a BIFF8
// (97-2003) or BIFF5 (5.0/95) workbook stream.
std::string ExcelText(std::string_view workbook, std::string& out);
// PowerPoint 97-2003: the text atoms and strings of the "PowerPoint Document" stream.
std::string PowerPointText(std::string_view document, std::string& out);

// Bytes of no known structure: their runs of UTF-16LE text (at either byte alignment)
// and of ASCII text, a line each.
void TextRuns(std::string_view bytes, std::string& out);

// UTF-16LE to UTF-8; a surrogate without its other half becomes U+FFFD.
void AppendUtf16(std::string_view bytes, std::string& out);
// 8-bit text in a Windows code page to UTF-8.
void AppendCodePage(std::string_view bytes, int codePage, std::string& out);
// The code page of an Outlook message's 8-bit strings, from its fixed-size properties
// (1252 when they do not say).
int MessageCodePage(std::string_view properties);
// The streams and storages an OLE2 file's directory holds (its root not counted), read
// from its header, allocation table and directory sectors as far as they go, whatever
// links them into a tree; -1 when it has no header to read.
std::int64_t DirectoryEntries(std::string_view file);
// Outlook's compressed RTF to RTF, at most `limit` bytes; false when it is damaged (what
// came before the damage is in `out`).
bool DecompressRtf(std::string_view bytes, std::uint64_t limit, std::string& out);

} // namespace ravelin::documents::ole2
