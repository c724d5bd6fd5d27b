#pragma once

// The glue to the libraries that read compressed files, archives and mail. A build
// without a library leaves its formats out; such files are then read as bytes.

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

} // namespace ravelin::cli
