#pragma once

// The glue to the libraries that read compressed files, archives and mail, and to the
// program's own RTF reader (which needs Qt). A build without the library of archives or
// of mail leaves those formats out; such files are then read as bytes.
//
// ravelin-extract on Linux keeps each glue in a module of its own, loaded when a
// document first needs it (FormatModules.cpp): a run over plain text then starts
// without loading some thirty libraries, Qt among them, which cost more than reading a
// small file. The tests, the fuzz targets and the Windows build link the glue in directly.

#include "DocumentReader.h"

#include <string>
#include <string_view>

namespace ravelin::cli {

bool ArchivesSupported();
// Reads every member of an archive or compressed file as a document, in archive order;
// the members of an office document are read as its XML text instead. A damaged
// archive is a ReadError; a member past the limits ends the archive with a message.
void ReadArchive(DocumentReader& reader, UnitResult& out, const std::string& name, ByteSource& source,
                 int depth, bool office);

bool MailSupported();
// Reads a mail message, or every message of an mbox mailbox: the headers decoded, every
// text part in its charset; attached files are read as documents of their own.
void ReadMail(DocumentReader& reader, UnitResult& out, const std::string& name, std::string_view bytes,
              bool mailbox, int depth);

// The text of an RTF document, as the program's own reader gives it.
void ReadRtfText(DocumentReader& reader, UnitResult& out, const std::string& name, std::string_view bytes);

// What a module hands the tool: the readers it holds (the others null), and the build it
// was made by, since its calls and classes must match the tool's to the byte.
struct FormatModule {
    const char* build;
    void (*readArchive)(DocumentReader&, UnitResult&, const std::string&, ByteSource&, int, bool);
    void (*readMail)(DocumentReader&, UnitResult&, const std::string&, std::string_view, bool, int);
    void (*readRtfText)(DocumentReader&, UnitResult&, const std::string&, std::string_view);
};
// Each module's one exported function.
inline constexpr char kFormatModuleEntry[] = "ravelin_extract_format_module";

} // namespace ravelin::cli
