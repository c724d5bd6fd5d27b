#pragma once

#include "documents/RtfReader.h"

#include <memory>

class QTextDocument;

namespace ravelin {

// The displayed form of an RTF document: its paragraphs with their alignment and the
// character formatting of its runs. The document's plain text equals content.text.
std::unique_ptr<QTextDocument> BuildRtfDocument(const RtfContent& content);

} // namespace ravelin
